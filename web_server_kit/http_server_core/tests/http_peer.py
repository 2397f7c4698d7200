#!/usr/bin/python3
"""A client that sends what ordinary clients would not: pipelined and malformed requests, stalled heads and short
bodies. It prints one line per response ("<status> <Connection header> <body size> <body>") and then how the
connection ended: "closed <seconds>" when the server closed it, "open" when it was still open after the wait.
The wait is ten seconds, stretched like every wait of the tests by TESMAR_TEST_TIME_FACTOR.

usage: http_peer.py <port> <plain|tls> <scenario>"""
import http.client
import os
import socket
import ssl
import sys
import time

port, mode, scenario = int(sys.argv[1]), sys.argv[2], sys.argv[3]

HEAD = b"Host: 127.0.0.1\r\n"
SCENARIOS = {
    "pipelined": b"GET /later?ms=300 HTTP/1.1\r\n" + HEAD + b"\r\n"
                 + b"GET /hello/2 HTTP/1.1\r\n" + HEAD + b"\r\n"
                 + b"POST /echo HTTP/1.1\r\n" + HEAD + b"Content-Length: 5\r\n\r\nfifth"
                 + b"GET /hello/4 HTTP/1.1\r\n" + HEAD + b"Connection: close\r\n\r\n"
                 + b"GET /hello/never-read HTTP/1.1\r\n" + HEAD + b"\r\n",
    # The shared-port listener hands GET requests over only once it has seen their whole head, other methods at
    # once; the malformed heads use those.
    "bare_lf": b"POST /echo HTTP/1.1\nHost: 127.0.0.1\n\n",
    "huge_header": b"POST /echo HTTP/1.1\r\n" + HEAD + b"X-Big: " + b"a" * 40000 + b"\r\n\r\n",
    "many_headers": b"POST /echo HTTP/1.1\r\n" + b"".join(b"X-H%05d: %s\r\n" % (i, b"v" * 100) for i in range(400))
                    + b"\r\n",
    "huge_request_line": b"POST /" + b"a" * 40000 + b" HTTP/1.1\r\n" + HEAD + b"\r\n",
    "header_without_colon": b"POST /echo HTTP/1.1\r\n" + HEAD + b"No colon here\r\n\r\n",
    "two_spaces": b"GET  / HTTP/1.1\r\n" + HEAD + b"\r\n",
    "short_body": b"POST /echo HTTP/1.1\r\n" + HEAD + b"Content-Length: 100\r\n\r\n" + b"x" * 50,
    "stall_head": b"POST /echo HTTP/1.1\r\n" + HEAD,
    "idle": b"GET /hello/1 HTTP/1.1\r\n" + HEAD + b"\r\n",
    "refused": b"GET /hello/1 HTTP/1.1\r\n" + HEAD + b"\r\n"
               + b"POST /refuse HTTP/1.1\r\n" + HEAD + b"Content-Length: 100000000\r\n\r\n",
    "json_without_length": b"POST /echo HTTP/1.1\r\n" + HEAD + b"Content-Type: application/json\r\n\r\n{}",
    "chunked": b"POST /echo HTTP/1.1\r\n" + HEAD + b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    "get_with_body": b"GET /hello/a HTTP/1.1\r\n" + HEAD + b"Content-Length: 25\r\n\r\n"
                     + b"GET /hello/b HTTP/1.1\r\n\r\n" + b"GET /hello/c HTTP/1.1\r\n" + HEAD + b"\r\n",
    "no_length_no_type": b"POST /echo HTTP/1.1\r\n" + HEAD + b"\r\n",
}


def time_factor():
    try:
        return max(1, int(os.environ.get("TESMAR_TEST_TIME_FACTOR", "1")))
    except ValueError:
        return 1


raw = socket.create_connection(("127.0.0.1", port), timeout=10 * time_factor())
if mode == "tls":
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    sock = context.wrap_socket(raw)
else:
    sock = raw


class SharedReader:
    """The connection's one buffered reader, which every response reads from and none closes."""

    def __init__(self, reader):
        self._reader = reader

    def close(self):
        pass

    def __getattr__(self, name):
        return getattr(self._reader, name)


started = time.monotonic()
sock.sendall(SCENARIOS[scenario])
reader = SharedReader(sock.makefile("rb"))
while True:
    response = http.client.HTTPResponse(sock)
    response.fp.close()
    response.fp = reader
    try:
        response.begin()
    except (http.client.RemoteDisconnected, ConnectionResetError):
        print("closed %.2f" % (time.monotonic() - started))
        break
    except socket.timeout:
        print("open")
        break
    body = response.read()
    print(response.status, response.getheader("Connection"), len(body), body.decode("latin-1")[:60])
    sys.stdout.flush()
