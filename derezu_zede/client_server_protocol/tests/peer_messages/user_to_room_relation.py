"""Memberships: the users-to-rooms chart, adding users to public rooms and removing them, the moderator role, the
requester's own room flags and a member's personal permission set."""
import struct

from .fields import BYTE_ARRAY, Bool, Bytes, Field, Int64, Int64List, request, response, response_without_error, sized
from .room import MEMBERSHIP_SET, ROOM_PERMISSIONS


class Chart(Field):
    """A ByteArray: empty for the null chart, else an argument list of the target user id (Int64), the user and the
    room modification times (ByteArray each: per id in ascending order 8 bytes id and 8 bytes time, little-endian)
    and the memberships (ByteArray holding one ByteArray per membership, as in a membership set)."""

    @staticmethod
    def times(rng):
        return sorted({Int64().value(rng): Int64().value(rng) for _ in range(rng.randrange(6))}.items())

    def value(self, rng):
        if rng.random() < 0.2:
            return None
        return (Int64().value(rng), self.times(rng), self.times(rng), MEMBERSHIP_SET.value(rng))

    def encode(self, value):
        if value is None:
            return sized(BYTE_ARRAY, b"")
        target, users, rooms, memberships = value
        pairs = lambda times: sized(BYTE_ARRAY, b"".join(struct.pack("<qq", k, v) for k, v in times))
        inner = Int64().encode(target) + pairs(users) + pairs(rooms) + MEMBERSHIP_SET.encode(memberships)
        return sized(BYTE_ARRAY, inner)


MESSAGES = {
    92: ("UsersToRoomsChartRequest", request(Bytes(20))),
    93: ("UsersToRoomsChartResponse", response_without_error(Chart())),
    188: ("SetRoomArchivedRequest", request(Int64(), Bool())),
    189: ("SetRoomArchivedResponse", response()),
    194: ("SetPublicRoomModeratorRequest", request(Int64(), Int64(), Bool())),
    195: ("SetPublicRoomModeratorResponse", response()),
    210: ("SetRoomPinnedRequest", request(Int64(), Bool())),
    211: ("SetRoomPinnedResponse", response()),
    225: ("AddUserToPublicRoomRequest", request(Int64(), Int64())),
    226: ("AddUserToPublicRoomResponse", response()),
    227: ("RemoveUserFromPublicRoomRequest", request(Int64(), Int64())),
    228: ("RemoveUserFromPublicRoomResponse", response()),
    241: ("SetRoomNotificationsMutedRequest", request(Int64(), Bool())),
    242: ("SetRoomNotificationsMutedResponse", response()),
    302: ("SetPersonalRoomPermissionsRequest", request(Int64(), Int64(), ROOM_PERMISSIONS)),
    303: ("SetPersonalRoomPermissionsResponse", response()),
    372: ("AddUserToPublicRoomsRequest", request(Int64(), Int64List(sorted_set=True))),
    373: ("AddUserToPublicRoomsResponse", response(Int64List())),
}
