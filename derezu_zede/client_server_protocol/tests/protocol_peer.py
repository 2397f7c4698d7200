#!/usr/bin/python3
"""An independent peer of the client/server wire format, for cross-checking the server's codec.

Written from the description of the format, standard library only:
  frame    = "VIZIREV:" | int32 LE payload length | int32 LE checksum | payload
             checksum: h = 0; for each payload byte b taken as signed: h = h * 31 + b (32-bit wrap-around)
  payload  = [00 7F] | uint16 LE message type | arguments
             with the 00 7F mark the arguments are compressed: uint32 BE length of the plain bytes, then zlib
  arguments = elements one after another; element = one tag byte | little-endian payload

Usage:
  protocol_peer.py check DIR      read DIR/cpp_frames.bin and DIR/cpp_messages.json written by the server's codec;
                                  decode every frame, compare with the description, re-encode and compare bytes
  protocol_peer.py generate DIR SEED COUNT
                                  write DIR/py_frames.bin and DIR/py_messages.json for the server to decode
  protocol_peer.py generate-messages DIR SEED PER_TYPE
                                  write DIR/py_typed_frames.bin and DIR/py_typed_messages.json: PER_TYPE random
                                  messages of every type of the layouts in peer_messages/, half of them with
                                  compression allowed
  protocol_peer.py seeds DIR       write one payload of every type of the layouts into DIR, named after its class
                                  (seeds of the decoding fuzz target)
  protocol_peer.py check-messages DIR
                                  read DIR/cpp_typed_frames.bin, the server's re-encoding of those messages, and
                                  check that every one carries the type and argument bytes the peer generated
Exit status 0 when everything agrees; mismatches are printed.
"""
import json
import random
import struct
import sys
import zlib

SIGNATURE = b"VIZIREV:"
MARK = 0x7F00
THRESHOLD = 256
INCOMPRESSIBLE = {20, 51, 132, 161, 162, 163, 165, 176, 209, 245, 247, 378, 380, 394, 395}

# tag: (struct format of one fixed-size value, or the name of a variable layout)
FIXED = {1: "<?", 2: "<b", 4: "<h", 5: "<H", 6: "<i", 7: "<I", 8: "<q", 11: "<d"}
LISTS = {12: "<b", 14: "<h", 18: "<q"}
BYTE_ARRAY, STRING, STRING_LIST, SIZE = 24, 26, 27, 30


def checksum(payload):
    h = 0
    for b in payload:
        if b >= 128:
            b -= 256
        h = (h * 31 + b) & 0xFFFFFFFF
    return struct.unpack("<i", struct.pack("<I", h))[0]


def frame(payload):
    return SIGNATURE + struct.pack("<ii", len(payload), checksum(payload)) + payload


def read_frames(data):
    frames = []
    at = 0
    while at < len(data):
        if data[at:at + 8] != SIGNATURE:
            raise ValueError("no signature at %d" % at)
        length, check = struct.unpack_from("<ii", data, at + 8)
        payload = data[at + 16:at + 16 + length]
        if len(payload) != length or checksum(payload) != check:
            raise ValueError("bad frame at %d" % at)
        frames.append(payload)
        at += 16 + length
    return frames


def q_compress(data):
    return struct.pack(">I", len(data)) + zlib.compress(data, 6)


def q_uncompress(data):
    (length,) = struct.unpack_from(">I", data, 0)
    plain = zlib.decompress(data[4:])
    if len(plain) != length:
        raise ValueError("declared length %d, got %d" % (length, len(plain)))
    return plain


def encode_payload(message_type, args, allow_compression):
    if allow_compression and message_type not in INCOMPRESSIBLE and len(args) > THRESHOLD:
        return struct.pack("<HH", MARK, message_type) + q_compress(args)
    return struct.pack("<H", message_type) + args


def decode_payload(payload):
    (value,) = struct.unpack_from("<H", payload, 0)
    if value == MARK:
        (value,) = struct.unpack_from("<H", payload, 2)
        return value, True, q_uncompress(payload[4:])
    return value, False, payload[2:]


# Element descriptions shared with the C++ side: every value as text, so 64-bit numbers survive JSON.
def encode_element(element):
    tag, value = element["t"], element["v"]
    out = bytes([tag])
    if tag in FIXED:
        if tag == 11:
            return out + bytes.fromhex(value)
        if tag == 1:
            return out + bytes([1 if value == "true" else 0])
        return out + struct.pack(FIXED[tag], int(value))
    if tag in LISTS:
        return out + struct.pack("<i", len(value)) + b"".join(struct.pack(LISTS[tag], int(v)) for v in value)
    if tag == BYTE_ARRAY:
        data = bytes.fromhex(value)
        return out + struct.pack("<i", len(data)) + data
    if tag == STRING:
        data = value.encode("utf-8")
        return out + struct.pack("<i", len(data)) + data
    if tag == STRING_LIST:
        body = b"".join(struct.pack("<i", len(s.encode("utf-8"))) + s.encode("utf-8") for s in value)
        return out + struct.pack("<i", len(value)) + body
    if tag == SIZE:
        return out + struct.pack("<ii", int(value[0]), int(value[1]))
    raise ValueError("tag %d" % tag)


def decode_elements(data):
    elements = []
    at = 0
    while at < len(data):
        tag = data[at]
        at += 1
        if tag in FIXED:
            size = struct.calcsize(FIXED[tag])
            raw = data[at:at + size]
            if len(raw) != size:
                raise ValueError("cut element")
            if tag == 11:
                value = raw.hex()
            elif tag == 1:
                if raw[0] > 1:
                    raise ValueError("bool byte %d" % raw[0])
                value = "true" if raw[0] else "false"
            else:
                value = str(struct.unpack(FIXED[tag], raw)[0])
            at += size
        elif tag in LISTS:
            (count,) = struct.unpack_from("<i", data, at)
            size = struct.calcsize(LISTS[tag])
            at += 4
            if count < 0 or at + count * size > len(data):
                raise ValueError("bad list")
            value = [str(struct.unpack_from(LISTS[tag], data, at + i * size)[0]) for i in range(count)]
            at += count * size
        elif tag in (BYTE_ARRAY, STRING):
            (length,) = struct.unpack_from("<i", data, at)
            at += 4
            if length < 0 or at + length > len(data):
                raise ValueError("bad length")
            raw = data[at:at + length]
            value = raw.hex() if tag == BYTE_ARRAY else raw.decode("utf-8")
            at += length
        elif tag == STRING_LIST:
            (count,) = struct.unpack_from("<i", data, at)
            at += 4
            value = []
            for _ in range(count):
                (length,) = struct.unpack_from("<i", data, at)
                value.append(data[at + 4:at + 4 + length].decode("utf-8"))
                at += 4 + length
        elif tag == SIZE:
            value = [str(v) for v in struct.unpack_from("<ii", data, at)]
            at += 8
        else:
            raise ValueError("unknown tag %d" % tag)
        elements.append({"t": tag, "v": value})
    return elements


def load_frames_and_messages(frames_path, messages_path):
    """The frames of one file and the descriptions of another, or None (reported) when their counts differ."""
    with open(frames_path, "rb") as f:
        frames = read_frames(f.read())
    with open(messages_path, encoding="utf-8") as f:
        messages = json.load(f)
    if len(frames) != len(messages):
        print("frame count %d, message count %d" % (len(frames), len(messages)))
        return None
    return frames, messages


def compressed_as_expected(compressed, message_type, allow_compression, args):
    return compressed == (allow_compression and message_type not in INCOMPRESSIBLE and len(args) > THRESHOLD)


def check(directory):
    loaded = load_frames_and_messages(directory + "/cpp_frames.bin", directory + "/cpp_messages.json")
    if loaded is None:
        return 1
    frames, messages = loaded
    failures = 0
    for index, (payload, message) in enumerate(zip(frames, messages)):
        try:
            message_type, compressed, args = decode_payload(payload)
            elements = decode_elements(args)
            expected_args = b"".join(encode_element(e) for e in message["args"])
            problems = []
            if message_type != message["type"]:
                problems.append("type %d" % message_type)
            if elements != message["args"]:
                problems.append("elements differ")
            if args != expected_args:
                problems.append("argument bytes differ")
            if not compressed_as_expected(compressed, message_type, message["allowCompression"], args):
                problems.append("compression %s" % compressed)
            if frame(encode_payload(message["type"], expected_args, message["allowCompression"])) != \
                    frame(payload):
                problems.append("re-encoded payload differs")
        except (ValueError, struct.error, zlib.error, UnicodeDecodeError) as error:
            problems = [str(error)]
        if problems:
            failures += 1
            print("message %d: %s" % (index, ", ".join(problems)))
    print("checked %d messages, %d failures" % (len(frames), failures))
    return 1 if failures else 0


def random_text(rng, length):
    alphabet = "abcXYZ 0123-_\u00e9\u00fc\u4e2d\u00df\U0001F600"
    return "".join(rng.choice(alphabet) for _ in range(length))


def generate(directory, seed, count):
    rng = random.Random(seed)
    frames = []
    messages = []
    for _ in range(count):
        kind = rng.choice(["ServerErrorEvent", "LogoutRequest", "LogoutResponse"])
        length = rng.choice([0, 3, 50, 260, 300, 2000])
        allow = rng.random() < 0.5
        message = {"class": kind, "allowCompression": allow}
        args = b""
        if kind == "ServerErrorEvent":
            text = random_text(rng, length)
            message["explanation"] = text
            args = encode_element({"t": STRING, "v": text})
            message_type = 70
        else:
            request_id = rng.choice([0, 1, 2 ** 31, 2 ** 32 - 1, rng.randrange(2 ** 32)])
            message["requestId"] = str(request_id)
            signed = struct.unpack("<i", struct.pack("<I", request_id))[0]
            args = encode_element({"t": 6, "v": str(signed)})
            message_type = 159
            if kind == "LogoutResponse":
                message_type = 160
                code = rng.choice([0, 1, 1, 5])
                text = random_text(rng, length) if code else ""
                message["errorCode"] = code
                message["errorText"] = text
                error = b""
                if code:
                    error = encode_element({"t": 2, "v": str(code)}) + encode_element({"t": STRING, "v": text})
                args += encode_element({"t": BYTE_ARRAY, "v": error.hex()})
            # Surplus elements are ignored by the receiver.
            if rng.random() < 0.2:
                args += encode_element({"t": 8, "v": str(rng.randrange(-2 ** 63, 2 ** 63))})
        frames.append(frame(encode_payload(message_type, args, allow)))
        messages.append(message)
    with open(directory + "/py_frames.bin", "wb") as f:
        f.write(b"".join(frames))
    with open(directory + "/py_messages.json", "w", encoding="utf-8") as f:
        json.dump(messages, f)
    return 0


def generate_messages(directory, seed, per_type):
    import peer_messages
    rng = random.Random(seed)
    frames = []
    messages = []
    for number, (name, fields) in sorted(peer_messages.all_messages().items()):
        for i in range(per_type):
            args = b"".join(f.encode(f.value(rng)) for f in fields)
            allow = i % 2 == 1
            frames.append(frame(encode_payload(number, args, allow)))
            messages.append({"type": number, "class": name, "allowCompression": allow, "args": args.hex()})
    with open(directory + "/py_typed_frames.bin", "wb") as f:
        f.write(b"".join(frames))
    with open(directory + "/py_typed_messages.json", "w", encoding="utf-8") as f:
        json.dump(messages, f)
    return 0


def check_messages(directory):
    loaded = load_frames_and_messages(directory + "/cpp_typed_frames.bin", directory + "/py_typed_messages.json")
    if loaded is None:
        return 1
    frames, messages = loaded
    failures = 0
    for payload, message in zip(frames, messages):
        problems = []
        try:
            message_type, compressed, args = decode_payload(payload)
            expected = bytes.fromhex(message["args"])
            if message_type != message["type"]:
                problems.append("type %d" % message_type)
            if args != expected:
                problems.append("argument bytes differ")
            decode_elements(args)
            if not compressed_as_expected(compressed, message_type, message["allowCompression"], args):
                problems.append("compression %s" % compressed)
        except (ValueError, struct.error, zlib.error, UnicodeDecodeError) as error:
            problems = [str(error)]
        if problems:
            failures += 1
            print("%s: %s" % (message["class"], ", ".join(problems)))
    print("checked %d messages, %d failures" % (len(frames), failures))
    return 1 if failures else 0


def write_seeds(directory):
    import peer_messages
    rng = random.Random(1)
    for number, (name, fields) in sorted(peer_messages.all_messages().items()):
        args = b"".join(f.encode(f.value(rng)) for f in fields)
        with open("%s/%s" % (directory, name), "wb") as f:
            f.write(encode_payload(number, args, False))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "seeds":
        return write_seeds(argv[2])
    if len(argv) == 5 and argv[1] == "generate-messages":
        return generate_messages(argv[2], int(argv[3]), int(argv[4]))
    if len(argv) == 3 and argv[1] == "check-messages":
        return check_messages(argv[2])
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    if len(argv) == 5 and argv[1] == "generate":
        return generate(argv[2], int(argv[3]), int(argv[4]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
