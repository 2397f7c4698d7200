#!/usr/bin/python3
"""An independent client of the server's voice datagrams: sends one UDP ping for a session and prints the answer.

Written from the description of the datagrams, with python3-cryptography for the cipher:
  to the server   = ArgList(ByteArray session id hash, ByteArray cipher text)
  to the client   = cipher text
  cipher text     = 16-byte random IV | AES-256-CTR under the session's 32-byte UDP key of the plain text
  plain text      = ArgList(ByteArray session id, ByteArray message)
  session id hash = the first 16 bytes of the SHA-1 of the session id
  message         = uint16 LE type | arguments;  UdpPingRequest 381: Int32 request id
                    UdpPingResponse 382: Int32 request id, ByteArray error (empty: none; else Int8 code, String text)
  ArgList element = one tag byte | little-endian payload; ByteArray (tag 24): int32 LE length | bytes

Usage:
  udp_peer.py --port PORT --key HEX --session-id HEX [--host HOST] [--request-id N] [--timeout SECONDS]
Prints "UdpPingResponse request_id=N error=none" (or the error) and exits 0 when the answer opens under the key,
names the session and answers the request; exits 1 otherwise.
"""
import argparse
import hashlib
import os
import socket
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

BYTE_ARRAY, INT8, INT32, STRING = 24, 2, 6, 26
UDP_PING_REQUEST, UDP_PING_RESPONSE = 381, 382


def byte_array(data):
    return bytes([BYTE_ARRAY]) + struct.pack("<i", len(data)) + data


def read_elements(data):
    """(tag, value) of the ByteArray, Int8, Int32 and String elements of an ArgList; the whole buffer must be
    elements."""
    elements = []
    at = 0
    while at < len(data):
        tag = data[at]
        at += 1
        if tag in (BYTE_ARRAY, STRING):
            (length,) = struct.unpack_from("<i", data, at)
            at += 4
            value = data[at:at + length]
            if length < 0 or len(value) != length:
                raise ValueError("cut element")
            at += length
            elements.append((tag, value.decode("utf-8") if tag == STRING else value))
        elif tag == INT8:
            elements.append((tag, struct.unpack_from("<b", data, at)[0]))
            at += 1
        elif tag == INT32:
            elements.append((tag, struct.unpack_from("<i", data, at)[0]))
            at += 4
        else:
            raise ValueError("unexpected tag %d" % tag)
    return elements


def aes_ctr(key, iv, data):
    cipher = Cipher(algorithms.AES(key), modes.CTR(iv)).encryptor()
    return cipher.update(data) + cipher.finalize()


def time_factor():
    try:
        return max(1, int(os.environ.get("TESMAR_TEST_TIME_FACTOR", "1")))
    except ValueError:
        return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--session-id", required=True)
    parser.add_argument("--request-id", type=int, default=1)
    # Stretched like every wait of the tests that start this peer (TESMAR_TEST_TIME_FACTOR, 1 when unset).
    parser.add_argument("--timeout", type=float, default=10.0 * time_factor())
    args = parser.parse_args()
    key = bytes.fromhex(args.key)
    session_id = bytes.fromhex(args.session_id)

    message = struct.pack("<H", UDP_PING_REQUEST) + bytes([INT32]) + struct.pack("<i", args.request_id)
    iv = os.urandom(16)
    cipher_text = iv + aes_ctr(key, iv, byte_array(session_id) + byte_array(message))
    datagram = byte_array(hashlib.sha1(session_id).digest()[:16]) + byte_array(cipher_text)

    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    with socket.socket(family, socket.SOCK_DGRAM) as sock:
        sock.settimeout(args.timeout)
        sock.sendto(datagram, (args.host, args.port))
        try:
            answer, sender = sock.recvfrom(65536)
        except socket.timeout:
            print("no answer within %.1f s" % args.timeout)
            return 1

    if len(answer) < 16:
        print("answer of %d bytes" % len(answer))
        return 1
    plain = aes_ctr(key, answer[:16], answer[16:])
    try:
        elements = read_elements(plain)
        if len(elements) != 2 or elements[0] != (BYTE_ARRAY, session_id) or elements[1][0] != BYTE_ARRAY:
            raise ValueError("not (this session's id, message)")
        payload = elements[1][1]
        (message_type,) = struct.unpack_from("<H", payload, 0)
        fields = read_elements(payload[2:])
    except (ValueError, struct.error) as error:
        print("answer does not open: %s" % error)
        return 1
    if message_type != UDP_PING_RESPONSE or len(fields) != 2 or fields[0][0] != INT32 or fields[1][0] != BYTE_ARRAY:
        print("unexpected answer: type %d, fields %r" % (message_type, fields))
        return 1
    error_bytes = fields[1][1]
    error = "none" if not error_bytes else repr(read_elements(error_bytes))
    print("UdpPingResponse request_id=%d error=%s (from %s port %d)" % (fields[0][1], error, sender[0], sender[1]))
    return 0 if fields[0][1] == args.request_id and not error_bytes else 1


if __name__ == "__main__":
    sys.exit(main())
