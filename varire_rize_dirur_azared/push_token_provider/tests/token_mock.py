#!/usr/bin/python3
"""HTTPS stand-in for the push-token service and for the OAuth token endpoint of a service account.

    token_mock.py serve CERT KEY DIR   listens on 127.0.0.1 on a free port and prints the port on its first line.
    token_mock.py verify PUBLIC_KEY    reads a JSON Web Token on stdin, checks its signature against the public key
                                       and prints its header and claims as JSON; exit code 1 when it does not verify.

Every request is appended to DIR/requests.jsonl as one JSON object: method, path, query items, content type, the
form items of a POST and, for a form with an assertion, whether its signature verified against DIR/public.pem
(an assertion that does not verify is answered 400 invalid_grant). The answer is DIR/reply.json when it exists:
{"status": 200, "body": "...", "delay_ms": 0}; otherwise 200 with an empty JSON object. Once an answer has been
written, or could not be because the client had gone, a line is appended to DIR/answers.jsonl: {"delivered": bool}.
"""

import base64
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding, utils

HASHES = {"256": hashes.SHA256, "384": hashes.SHA384, "512": hashes.SHA512}


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def verify_jwt(token, public_key):
    """(header, claims) of a token whose signature verifies; raises ValueError otherwise."""
    parts = token.split(".")
    if len(parts) != 3:
        raise ValueError("expected three parts, got %d" % len(parts))
    header = json.loads(b64url_decode(parts[0]))
    claims = json.loads(b64url_decode(parts[1]))
    signature = b64url_decode(parts[2])
    signing_input = (parts[0] + "." + parts[1]).encode("ascii")
    alg = header.get("alg", "")
    if alg[:2] not in ("RS", "ES") or alg[2:] not in HASHES:
        raise ValueError("unexpected alg " + alg)
    digest = HASHES[alg[2:]]()
    try:
        if alg.startswith("RS"):
            public_key.verify(signature, signing_input, padding.PKCS1v15(), digest)
        else:
            size = (public_key.curve.key_size + 7) // 8
            if len(signature) != 2 * size:
                raise ValueError("signature of %d bytes, expected %d" % (len(signature), 2 * size))
            r = int.from_bytes(signature[:size], "big")
            s = int.from_bytes(signature[size:], "big")
            public_key.verify(utils.encode_dss_signature(r, s), signing_input, ec.ECDSA(digest))
    except InvalidSignature:
        raise ValueError("signature does not verify")
    return header, claims


def load_public_key(path):
    with open(path, "rb") as f:
        return serialization.load_pem_public_key(f.read())


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    directory = "."
    lock = threading.Lock()

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.handle_request(self.rfile.read(length))

    def handle_request(self, body):
        url = urllib.parse.urlsplit(self.path)
        record = {
            "method": self.command,
            "path": url.path,
            "query": dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True)),
            "content_type": self.headers.get("Content-Type", ""),
        }
        reply = {"status": 200, "body": "{}", "delay_ms": 0}
        reply_path = os.path.join(self.directory, "reply.json")
        if os.path.exists(reply_path):
            with open(reply_path) as f:
                reply.update(json.load(f))
        if self.command == "POST":
            form = dict(urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True))
            record["form"] = form
            if "assertion" in form:
                try:
                    header, claims = verify_jwt(form["assertion"],
                                                load_public_key(os.path.join(self.directory, "public.pem")))
                    record["jwt"] = {"verified": True, "header": header, "claims": claims}
                except Exception as error:  # any fault of the assertion is the client's
                    record["jwt"] = {"verified": False, "error": str(error)}
                    reply = {"status": 400, "body": '{"error": "invalid_grant"}', "delay_ms": 0}
        with self.lock:
            with open(os.path.join(self.directory, "requests.jsonl"), "a") as f:
                f.write(json.dumps(record) + "\n")
        time.sleep(reply["delay_ms"] / 1000.0)
        data = reply["body"].encode("utf-8")
        delivered = True
        try:
            self.send_response(reply["status"])
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            delivered = False  # the client gave up waiting
        with self.lock:
            with open(os.path.join(self.directory, "answers.jsonl"), "a") as f:
                f.write(json.dumps({"delivered": delivered}) + "\n")


def serve(cert, key, directory):
    Handler.directory = directory
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 3 and sys.argv[1] == "verify":
        try:
            header, claims = verify_jwt(sys.stdin.read().strip(), load_public_key(sys.argv[2]))
        except Exception as error:
            print(error)
            sys.exit(1)
        print(json.dumps({"header": header, "claims": claims}))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
