"""Pings and server diagnostics."""
import struct

from .fields import (Bool, Custom, Field, Int8, Int16, Int16List, Int32, Int64, Record, String, StringList,
                     element, request, response, response_without_error)

DOUBLE = 11


class Double(Field):
    def value(self, rng):
        return rng.choice([0.0, 100.0, rng.uniform(0, 100), rng.uniform(-1e12, 1e12)])

    def encode(self, value):
        return element(DOUBLE, struct.pack("<d", value))


def ping_score_records(rng):
    """12-byte records: Int64 key, Int16 latency, Int16 jitter; keys ascending, one score each."""
    keys = sorted(set(rng.randint(-2 ** 63, 2 ** 63 - 1) for _ in range(rng.randrange(6))))
    return b"".join(struct.pack("<qhh", key, rng.randint(-32768, 32767), rng.randint(-32768, 32767))
                    for key in keys)


class PingTimePairs(Field):
    """The rest of the list: (Int64 key, Int16List times) pairs without a count, keys ascending, one list each."""

    def value(self, rng):
        keys = sorted(set(rng.randint(-2 ** 63, 2 ** 63 - 1) for _ in range(rng.randrange(5))))
        return [(key, Int16List().value(rng)) for key in keys]

    def encode(self, value):
        return b"".join(Int64().encode(key) + Int16List().encode(times) for key, times in value)


# Eight Int64, three Double, four Int32 and the free disk space as a last Int64.
SERVER_HEALTH = Record([Int64() for _ in range(8)] + [Double() for _ in range(3)] + [Int32() for _ in range(4)]
                       + [Int64()])

MESSAGES = {
    3: ("TcpPingRequest", request(Int64(), Int16())),
    4: ("TcpPingResponse", response_without_error(Int64(), Int64())),
    9: ("SetUserSessionDiagnosticSettingsRequest", request(Record([Bool(), Bool(), Bool()]))),
    10: ("SetUserSessionDiagnosticSettingsResponse", response()),
    143: ("ServerHealthRequest", request()),
    144: ("ServerHealthResponse", response_without_error(SERVER_HEALTH, String(), Int16(), Int16(), Int64(), Int32(),
                                                         Int32())),
    149: ("PingScoresRequest", request()),
    150: ("PingScoresResponse", response_without_error(Custom(ping_score_records))),
    151: ("PingTimesRequest", request(Int32())),
    152: ("PingTimesResponse", response_without_error(PingTimePairs())),
    157: ("SimulateServerCrashRequest", request(Int8())),
    158: ("SimulateServerCrashResponse", response()),
    257: ("ServerCrashReportsRequest", request(Int32())),
    258: ("ServerCrashReportsResponse", response_without_error(StringList())),
    259: ("DeleteServerCrashReportsRequest", request()),
    260: ("DeleteServerCrashReportsResponse", response()),
    381: ("UdpPingRequest", request()),
    382: ("UdpPingResponse", response()),
    383: ("ClearStorageCacheRequest", request()),
    384: ("ClearStorageCacheResponse", response_without_error(Int64(), Int64())),
}
