#!/usr/bin/python3
"""HTTP/2 TLS stand-in for the APNs provider API and the FCM HTTP v1 API.

    push_mock.py CERT KEY DIR APNS_TOKEN FCM_TOKEN TOPIC DEVICE_KEY_HEX

Listens on 127.0.0.1 on a free port (ALPN h2 only) and prints the port on its first line. Every request is appended
to DIR/requests.jsonl as one JSON object:

    service    "apns" for a path ending in /3/device/<token>, "fcm" for /v1/projects/<id>/messages:send, else "none"
    path, headers (names in lower case), body (the parsed JSON)
    device     the device token (APNs: from the path; FCM: message.token)
    decrypted  the content of "tesmar.message" or "tesmar.call" decrypted with the device key (AES-256-CTR, IV in
               front), parsed as JSON; absent when the body carries none
    problems   what the request does wrong: a wrong bearer token, topic, push type, apns-id or content type, a body
               that is not JSON or a part that does not decrypt

The answer: 400 with a reason when there are problems or the device token is "bad-token", 410 when it is
"gone-token", 200 otherwise.
"""

import base64
import json
import re
import socket
import ssl
import sys
import threading
import uuid

import h2.config
import h2.connection
import h2.events
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

CERT, KEY, DIR, APNS_TOKEN, FCM_TOKEN, TOPIC, DEVICE_KEY_HEX = sys.argv[1:8]
DEVICE_KEY = bytes.fromhex(DEVICE_KEY_HEX)
LOG_LOCK = threading.Lock()
APNS_PATH = re.compile(r"^(/[A-Za-z0-9_-]+)?/3/device/([^/]+)$")
FCM_PATH = re.compile(r"^/v1/projects/([^/]+)/messages:send$")


def decrypt(text, problems):
    try:
        data = base64.b64decode(text, validate=True)
        if len(data) < 16:
            problems.append("encrypted part of %d bytes" % len(data))
            return None
        decryptor = Cipher(algorithms.AES(DEVICE_KEY), modes.CTR(data[:16])).decryptor()
        return json.loads(decryptor.update(data[16:]) + decryptor.finalize())
    except Exception as error:  # noqa: BLE001 - every failure is a finding of the test
        problems.append("cannot decrypt: %s" % error)
        return None


def encrypted_part(body):
    """The encrypted text of an APNs body or an FCM message's data, or None."""
    if not isinstance(body, dict):
        return None
    holders = [body]
    message = body.get("message")
    if isinstance(message, dict) and isinstance(message.get("data"), dict):
        holders.append(message["data"])
    for holder in holders:
        for key in ("tesmar.message", "tesmar.call"):
            if key in holder:
                return holder[key]
    return None


def examine(method, path, headers, raw_body):
    record = {"path": path, "headers": headers, "service": "none"}
    problems = []
    if method != "POST":
        problems.append("method " + method)
    try:
        body = json.loads(raw_body)
    except ValueError:
        body = None
        problems.append("body is not JSON")
    record["body"] = body
    if headers.get("content-type") != "application/json; charset=UTF-8":
        problems.append("content type %r" % headers.get("content-type"))

    apns = APNS_PATH.match(path)
    fcm = FCM_PATH.match(path)
    if apns:
        record["service"] = "apns"
        record["device"] = apns.group(2)
        if headers.get("authorization") != "bearer " + APNS_TOKEN:
            problems.append("authorization")
        push_type = headers.get("apns-push-type")
        expected_topic = {"alert": TOPIC, "voip": TOPIC + ".voip"}.get(push_type)
        if expected_topic is None:
            problems.append("push type %r" % push_type)
        elif headers.get("apns-topic") != expected_topic:
            problems.append("topic %r" % headers.get("apns-topic"))
        try:
            if str(uuid.UUID(headers.get("apns-id", ""))) != headers.get("apns-id"):
                problems.append("apns-id form")
        except ValueError:
            problems.append("apns-id %r" % headers.get("apns-id"))
        if headers.get("apns-expiration") != "0" or headers.get("apns-priority") != "10":
            problems.append("expiration or priority")
    elif fcm:
        record["service"] = "fcm"
        record["project"] = fcm.group(1)
        if headers.get("authorization") != "Bearer " + FCM_TOKEN:
            problems.append("authorization")
        message = body.get("message") if isinstance(body, dict) else None
        record["device"] = message.get("token") if isinstance(message, dict) else None
    else:
        problems.append("path")

    encrypted = encrypted_part(body)
    if encrypted is not None:
        record["decrypted"] = decrypt(encrypted, problems)
    record["problems"] = problems

    device = record.get("device")
    if problems:
        status, reply = 400, {"reason": "; ".join(problems)}
    elif device == "bad-token":
        status, reply = 400, {"reason": "BadDeviceToken"}
    elif device == "gone-token":
        status, reply = 410, {"reason": "Unregistered"}
    else:
        status, reply = 200, {}
    record["status"] = status
    with LOG_LOCK, open(DIR + "/requests.jsonl", "a", encoding="utf-8") as log:
        log.write(json.dumps(record) + "\n")
    return status, json.dumps(reply).encode()


def serve_connection(sock):
    connection = h2.connection.H2Connection(config=h2.config.H2Configuration(client_side=False))
    connection.initiate_connection()
    sock.sendall(connection.data_to_send())
    streams = {}
    try:
        while True:
            data = sock.recv(65536)
            if not data:
                return
            for event in connection.receive_data(data):
                if isinstance(event, h2.events.RequestReceived):
                    headers = {}
                    for name, value in event.headers:
                        name = name.decode() if isinstance(name, bytes) else name
                        value = value.decode() if isinstance(value, bytes) else value
                        headers[name.lower()] = value
                    streams[event.stream_id] = {"headers": headers, "body": b""}
                elif isinstance(event, h2.events.DataReceived):
                    streams[event.stream_id]["body"] += event.data
                    connection.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
                elif isinstance(event, h2.events.StreamEnded):
                    stream = streams.pop(event.stream_id)
                    headers = stream["headers"]
                    pseudo = {k: v for k, v in headers.items() if k.startswith(":")}
                    plain = {k: v for k, v in headers.items() if not k.startswith(":")}
                    status, reply = examine(pseudo.get(":method"), pseudo.get(":path"), plain, stream["body"])
                    connection.send_headers(event.stream_id, [(":status", str(status)),
                                                              ("content-type", "application/json"),
                                                              ("content-length", str(len(reply)))])
                    connection.send_data(event.stream_id, reply, end_stream=True)
                elif isinstance(event, h2.events.ConnectionTerminated):
                    sock.sendall(connection.data_to_send())
                    return
            sock.sendall(connection.data_to_send())
    except (OSError, ssl.SSLError):
        return
    finally:
        sock.close()


def main():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    context.set_alpn_protocols(["h2"])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        try:
            tls = context.wrap_socket(client, server_side=True)
        except (OSError, ssl.SSLError):
            client.close()
            continue
        threading.Thread(target=serve_connection, args=(tls,), daemon=True).start()


if __name__ == "__main__":
    main()
