"""Presence: the statuses users choose, the idle state of a client, and the final statuses the server computes."""
import struct

from .fields import Bool, Custom, Enum, Int64List, request, response, response_without_error

# PresenceStatus: 0 Undefined, 1 Offline, 2 Available, 3 Away, 5 BusyWorking, 6 Sleeping, 7 BusyMeeting (no 4).
PRESENCE_STATUSES = [0, 1, 2, 3, 5, 6, 7]


def presence_map(rng):
    """9-byte records (user id little-endian, status byte) in ascending user id without repeats."""
    ids = set()
    for _ in range(rng.choice([0, 1, rng.randrange(40)])):
        ids.add(rng.choice([-2 ** 63, 2 ** 63 - 1, rng.randint(-2 ** 63, 2 ** 63 - 1), rng.randrange(1000)]))
    return b"".join(struct.pack("<qb", user_id, rng.choice(PRESENCE_STATUSES)) for user_id in sorted(ids))


MESSAGES = {
    14: ("PresenceStatusesRequest", request(Int64List(sorted_set=True))),
    15: ("PresenceStatusesResponse", response_without_error(Custom(presence_map))),
    16: ("PresenceStatusChangedEvent", [Custom(presence_map)]),
    268: ("SetIdleStateRequest", request(Bool())),
    269: ("SetIdleStateResponse", response()),
    270: ("SetPresenceStatusRequest", request(Enum(PRESENCE_STATUSES))),
    271: ("SetPresenceStatusResponse", response()),
}
