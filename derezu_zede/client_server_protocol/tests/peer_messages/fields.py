"""Field kinds of the message layouts: each gives a random canonical value and its element bytes."""
import struct

BOOL, INT8, INT16, UINT16, INT32, UINT32, INT64 = 1, 2, 4, 5, 6, 7, 8
INT8_LIST, INT16_LIST, INT64_LIST, BYTE_ARRAY, STRING, STRING_LIST = 12, 14, 18, 24, 26, 27

TEXT_ALPHABET = "abcXYZ 0123-_@.\u00e9\u00fc\u4e2d\u00df\U0001F600"


def element(tag, body):
    return bytes([tag]) + body


def sized(tag, data):
    return element(tag, struct.pack("<i", len(data)) + data)


def random_text(rng, longest):
    length = rng.choice([0, 1, rng.randrange(longest + 1)])
    return "".join(rng.choice(TEXT_ALPHABET) for _ in range(length))


class Field:
    def value(self, rng):
        raise NotImplementedError

    def encode(self, value):
        raise NotImplementedError


class Fixed(Field):
    def __init__(self, tag, fmt, low, high):
        self.tag, self.fmt, self.low, self.high = tag, fmt, low, high

    def value(self, rng):
        return rng.choice([self.low, self.high, 0, rng.randint(self.low, self.high)])

    def encode(self, value):
        return element(self.tag, struct.pack(self.fmt, value))


def Int8():
    return Fixed(INT8, "<b", -128, 127)


def Int16():
    return Fixed(INT16, "<h", -32768, 32767)


def UInt16():
    return Fixed(UINT16, "<H", 0, 65535)


def Int32():
    return Fixed(INT32, "<i", -2 ** 31, 2 ** 31 - 1)


def UInt32():
    return Fixed(UINT32, "<I", 0, 2 ** 32 - 1)


def Int64():
    return Fixed(INT64, "<q", -2 ** 63, 2 ** 63 - 1)


class Bool(Field):
    def value(self, rng):
        return rng.random() < 0.5

    def encode(self, value):
        return element(BOOL, bytes([1 if value else 0]))


class Enum(Field):
    """One of the given numbers, in the width of the given fixed field (Int8() by default)."""

    def __init__(self, numbers, width=None):
        self.numbers = list(numbers)
        self.width = width or Int8()

    def value(self, rng):
        return rng.choice(self.numbers)

    def encode(self, value):
        return self.width.encode(value)


class Const(Field):
    def __init__(self, field, value):
        self.field, self.fixed = field, value

    def value(self, rng):
        return self.fixed

    def encode(self, value):
        return self.field.encode(value)


class String(Field):
    def __init__(self, longest=40):
        self.longest = longest

    def value(self, rng):
        return random_text(rng, self.longest)

    def encode(self, value):
        return sized(STRING, value.encode("utf-8"))


class StringList(Field):
    def value(self, rng):
        return [random_text(rng, 30) for _ in range(rng.randrange(5))]

    def encode(self, value):
        body = b"".join(struct.pack("<i", len(s.encode("utf-8"))) + s.encode("utf-8") for s in value)
        return element(STRING_LIST, struct.pack("<i", len(value)) + body)


class Bytes(Field):
    """Random bytes, sometimes long and repetitive so that compression comes into play."""

    def __init__(self, longest=64, exact=None):
        self.longest, self.exact = longest, exact

    def value(self, rng):
        if self.exact is not None:
            length = self.exact
        else:
            length = rng.choice([0, rng.randrange(self.longest + 1), self.longest])
        return bytes(rng.randrange(256) if rng.random() < 0.3 else 0x72 for _ in range(length))

    def encode(self, value):
        return sized(BYTE_ARRAY, value)


class NumberList(Field):
    def __init__(self, tag, fmt, low, high, sorted_set=False, numbers=None):
        self.tag, self.fmt, self.low, self.high, self.sorted_set, self.numbers = tag, fmt, low, high, sorted_set, numbers

    def value(self, rng):
        if self.numbers is not None:
            values = [rng.choice(self.numbers) for _ in range(rng.randrange(6))]
        else:
            values = [rng.randint(self.low, self.high) for _ in range(rng.randrange(6))]
        return sorted(set(values)) if self.sorted_set else values

    def encode(self, value):
        return element(self.tag, struct.pack("<i", len(value)) + b"".join(struct.pack(self.fmt, v) for v in value))


def Int8List(numbers=None):
    return NumberList(INT8_LIST, "<b", -128, 127, numbers=numbers)


def Int16List(sorted_set=False):
    return NumberList(INT16_LIST, "<h", -32768, 32767, sorted_set)


def Int64List(sorted_set=False):
    return NumberList(INT64_LIST, "<q", -2 ** 63, 2 ** 63 - 1, sorted_set)


class Record(Field):
    """A ByteArray holding the argument list of the given fields."""

    def __init__(self, fields):
        self.fields = fields

    def value(self, rng):
        return [f.value(rng) for f in self.fields]

    def inner(self, value):
        return b"".join(f.encode(v) for f, v in zip(self.fields, value))

    def encode(self, value):
        return sized(BYTE_ARRAY, self.inner(value))


class RecordList(Field):
    """A ByteArray holding an argument list of ByteArray elements, one record each; with unique_key, the records
    come in ascending order of their first value without repeats (sets of entities)."""

    def __init__(self, record, longest=6, unique_key=False):
        self.record, self.longest, self.unique_key = record, longest, unique_key

    def value(self, rng):
        values = [self.record.value(rng) for _ in range(rng.randrange(self.longest + 1))]
        if self.unique_key:
            by_key = {}
            for v in values:
                by_key.setdefault(v[0], v)
            values = [by_key[k] for k in sorted(by_key)]
        return values

    def encode(self, value):
        return sized(BYTE_ARRAY, b"".join(self.record.encode(v) for v in value))


class Custom(Field):
    """A ByteArray whose content comes from make(rng) -> bytes."""

    def __init__(self, make):
        self.make = make

    def value(self, rng):
        return self.make(rng)

    def encode(self, value):
        return sized(BYTE_ARRAY, value)


class Error(Field):
    """The error slot of a response: empty, or the argument list Int8 1, String text."""

    def value(self, rng):
        return None if rng.random() < 0.5 else random_text(rng, 60)

    def encode(self, value):
        if value is None:
            return sized(BYTE_ARRAY, b"")
        return sized(BYTE_ARRAY, Int8().encode(1) + String().encode(value))


REQUEST_ID = Int32()
ERROR = Error()


def request(*fields):
    return [REQUEST_ID] + list(fields)


def response(*fields):
    """A response with the error slot."""
    return [REQUEST_ID, ERROR] + list(fields)


def response_without_error(*fields):
    return [REQUEST_ID] + list(fields)


class Redirect(Field):
    """Two elements, String host and UInt16 port: a usable address (a host that is not blank, a port other than
    0), or the empty host with port 0 for none."""

    def value(self, rng):
        if rng.random() < 0.5:
            return ("", 0)
        return ("srv-" + random_text(rng, 10).strip().replace(" ", "") + "x", rng.randint(1, 65535))

    def encode(self, value):
        return String().encode(value[0]) + UInt16().encode(value[1])
