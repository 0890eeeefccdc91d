#!/usr/bin/env python3
"""Kodi's JSON-RPC over raw TCP (127.0.0.1:9090), for scripts/test.d/67-kodi.

  kodi-rpc.py METHOD [PARAMS-JSON]   prints the call's result as JSON; exits 1
                                     with Kodi's error, or when Kodi is not
                                     there
  kodi-rpc.py --session              one connection for many calls: reads
                                     "METHOD<TAB>PARAMS-JSON" lines, answers
                                     each with one line, "ok<TAB>RESULT-JSON"
                                     or "error<TAB>WHY"; connects again on
                                     the next call after losing Kodi

Kodi sends notifications on the same connection; they are passed over
until the answer with the call's id comes. Kodi 20 writes its
notifications to every client while clients come and go, and may crash in
doing so (JSONRPC::CTCPServer::Announce) or die of SIGPIPE; a test keeps
one connection open with --session instead of one per call.
"""
import json
import socket
import sys

PORT = 9090


class Connection:
    """One TCP connection to Kodi; calls are answered in turn."""

    def __init__(self, timeout=20.0):
        self.socket = socket.create_connection(("127.0.0.1", PORT), timeout=timeout)
        self.text = ""
        self.next_id = 1

    def call(self, method, params=None):
        request = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        self.next_id += 1
        if params is not None:
            request["params"] = params
        self.socket.sendall(json.dumps(request).encode())
        decoder = json.JSONDecoder()
        while True:
            while self.text.strip():
                self.text = self.text.lstrip()
                try:
                    message, end = decoder.raw_decode(self.text)
                except ValueError:
                    break
                self.text = self.text[end:]
                if message.get("id") == request["id"]:
                    return message
            data = self.socket.recv(65536)
            if not data:
                raise ConnectionError("Kodi closed the connection without an answer")
            self.text += data.decode("utf-8", "replace")

    def close(self):
        self.socket.close()


def call(method, params=None, timeout=20.0):
    connection = Connection(timeout)
    try:
        return connection.call(method, params)
    finally:
        connection.close()


def session():
    connection = None
    for line in sys.stdin:
        method, _, params = line.rstrip("\n").partition("\t")
        try:
            if connection is None:
                connection = Connection()
            answer = connection.call(method, json.loads(params) if params else None)
        except (OSError, ValueError) as error:
            if connection is not None:
                connection.close()
                connection = None
            print(f"error\t{method}: {error}", flush=True)
            continue
        if "error" in answer:
            print(f"error\t{method}: {json.dumps(answer['error'])}", flush=True)
        else:
            print(f"ok\t{json.dumps(answer.get('result'))}", flush=True)
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) == 2 and argv[1] == "--session":
        return session()
    if len(argv) not in (2, 3):
        print("usage: kodi-rpc.py METHOD [PARAMS-JSON] | --session", file=sys.stderr)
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
