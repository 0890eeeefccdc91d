#!/usr/bin/env python3
"""Kodi's JSON-RPC over raw TCP (127.0.0.1:9090), for scripts/test.d/67-kodi.

  kodi-rpc.py METHOD [PARAMS-JSON]   prints the call's result as JSON; exits 1
                                     with Kodi's error, or when Kodi is not
                                     there
  kodi-rpc.py --wait SECONDS         waits until Kodi answers JSONRPC.Ping

Kodi sends notifications on the same connection; they are passed over
until the answer with the call's id comes.
"""
import json
import socket
import sys
import time

PORT = 9090


def call(method, params=None, timeout=20.0):
    with socket.create_connection(("127.0.0.1", PORT), timeout=timeout) as s:
        request = {"jsonrpc": "2.0", "id": 1, "method": method}
        if params is not None:
            request["params"] = params
        s.sendall(json.dumps(request).encode())
        decoder = json.JSONDecoder()
        text = ""
        while True:
            data = s.recv(65536)
            if not data:
                raise ConnectionError("Kodi closed the connection without an answer")
            text += data.decode("utf-8", "replace")
            while text.strip():
                text = text.lstrip()
                try:
                    message, end = decoder.raw_decode(text)
                except ValueError:
                    break
                text = text[end:]
                if message.get("id") == 1:
                    return message


def main(argv):
    if len(argv) >= 2 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) == 3 and argv[1] == "--wait":
        until = time.monotonic() + float(argv[2])
        while time.monotonic() < until:
            try:
                if call("JSONRPC.Ping", timeout=2.0).get("result") == "pong":
                    return 0
            except OSError:
                pass
            time.sleep(0.2)
        print(f"Kodi did not answer on 127.0.0.1:{PORT} within {argv[2]} s", file=sys.stderr)
        return 1
    if len(argv) not in (2, 3):
        print("usage: kodi-rpc.py METHOD [PARAMS-JSON] | --wait SECONDS", file=sys.stderr)
        return 2
    try:
        answer = call(argv[1], json.loads(argv[2]) if len(argv) == 3 else None)
    except (OSError, ValueError) as error:
        print(f"{argv[1]}: {error}", file=sys.stderr)
        return 1
    if "error" in answer:
        print(f"{argv[1]}: {json.dumps(answer['error'])}", file=sys.stderr)
        return 1
    print(json.dumps(answer.get("result")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
