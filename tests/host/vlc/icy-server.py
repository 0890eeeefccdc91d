#!/usr/bin/env python3
"""A small internet radio station for the VLC module's tests: serves the
WAV file given as its argument to every client in the Icecast (ICY) way,
as the station "Test Radio", with a "now playing" title that changes
half-way through. Prints the port it listens on (127.0.0.1 only), then
serves until it is stopped."""
import socket
import sys
import threading
import time

wav = open(sys.argv[1], "rb").read()
metaint = 8192


def metadata(title):
    body = ("StreamTitle='%s';" % title).encode()
    blocks = (len(body) + 15) // 16
    return bytes([blocks]) + body.ljust(blocks * 16, b"\0")


def serve(connection):
    request = b""
    while b"\r\n\r\n" not in request:
        data = connection.recv(4096)
        if not data:
            return
        request += data
    icy = b"icy-metadata: 1" in request.lower()
    head = b"ICY 200 OK\r\nicy-name: Test Radio\r\nContent-Type: audio/wav\r\n"
    if icy:
        head += b"icy-metaint: %d\r\n" % metaint
    try:
        connection.sendall(head + b"\r\n")
        at = 0
        while at < len(wav):
            connection.sendall(wav[at:at + metaint])
            at += metaint
            if icy:
                first = at < len(wav) // 2
                connection.sendall(metadata("First Artist - First Song" if first else "Second Artist - Second Song"))
            time.sleep(0.02)
    except OSError:
        pass
    connection.close()


server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
while True:
    client, _ = server.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
