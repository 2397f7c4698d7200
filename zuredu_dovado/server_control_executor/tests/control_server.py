#!/usr/bin/python3
"""A control server for the control link's tests.

Listens with TLS on 127.0.0.1 (a free port, printed as "PORT <n>"), frames payloads as the link does ("VIZIREV:",
int32 length, int32 checksum h = h*31 + signed byte, little-endian) and prints every payload it receives as
"RECV <hex>". After the first payload of a connection it sends the payloads given with --send (hex), in order;
with --drop-mid-frame it sends half of the first of them and closes the connection instead.
"""
import argparse
import socket
import ssl
import struct
import sys

SIGNATURE = b"VIZIREV:"


def checksum(data):
    h = 0
    for b in data:
        signed = b - 256 if b > 127 else b
        h = (h * 31 + signed) & 0xFFFFFFFF
    return struct.unpack("<i", struct.pack("<I", h))[0]


def frame(payload):
    return SIGNATURE + struct.pack("<ii", len(payload), checksum(payload)) + payload


def serve(connection, send, drop_mid_frame):
    buffer = b""
    sent = False
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            return
        buffer += chunk
        while True:
            start = buffer.find(SIGNATURE)
            if start < 0 or len(buffer) < start + 16:
                break
            length, _ = struct.unpack("<ii", buffer[start + 8:start + 16])
            if len(buffer) < start + 16 + length:
                break
            payload = buffer[start + 16:start + 16 + length]
            buffer = buffer[start + 16 + length:]
            print("RECV " + payload.hex(), flush=True)
            if not sent:
                sent = True
                if drop_mid_frame and send:
                    data = frame(bytes.fromhex(send[0]))
                    connection.sendall(data[:len(data) // 2])
                    return
                for item in send:
                    connection.sendall(frame(bytes.fromhex(item)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--send", action="append", default=[])
    parser.add_argument("--drop-mid-frame", action="store_true")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        raw, _ = listener.accept()
        print("ACCEPTED", flush=True)
        try:
            with context.wrap_socket(raw, server_side=True) as connection:
                serve(connection, args.send, args.drop_mid_frame)
        except (ssl.SSLError, OSError) as error:
            print("TLSERROR " + str(error).replace("\n", " "), flush=True)
        print("CLOSED", flush=True)


if __name__ == "__main__":
    sys.exit(main())
