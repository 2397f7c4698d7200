"""Rooms: rooms by id, creating, cloning, renaming and deleting rooms, clearing a room's chat history, the
self-service flags of public rooms and a room's specific permission set. The room and membership records are
shared with the membership messages."""
from .fields import (BYTE_ARRAY, Bool, Custom, Enum, Field, Int64, Int64List, Int8, Record, RecordList, String, request,
                     response, response_without_error, sized)
from .users import arg_map

ROOM_TYPE = Enum([0, 1])  # Private, Public


def room_permissions(rng):
    """The 25 room permissions as written: an ArgMap with every key from 1 to 25, one Int8 state (0-2) each."""
    return arg_map([(key, Int8().encode(rng.choice([0, 1, 2]))) for key in range(1, 26)])


ROOM_PERMISSIONS = Custom(room_permissions)


def room_properties(rng):
    """ArgMap: 1 the room's specific permissions (ByteArray), 2 auto-add new users, 3 users may join by themselves,
    4 members may leave by themselves (Bool each)."""
    flag = Bool()
    pairs = [(1, sized(BYTE_ARRAY, room_permissions(rng)))]
    pairs += [(key, flag.encode(flag.value(rng))) for key in (2, 3, 4)]
    return arg_map(pairs)


# Id, type, name, properties, created and last-modified times.
ROOM = Record([Int64(), ROOM_TYPE, String(30), Custom(room_properties), Int64(), Int64()])
ROOM_SET = RecordList(ROOM, unique_key=True)


def membership_properties(rng):
    """ArgMap: 1 moderator, 2 archived, 3 pinned, 4 notifications muted (Bool each), 5 the member's personal room
    permissions (ByteArray)."""
    flag = Bool()
    pairs = [(key, flag.encode(flag.value(rng))) for key in (1, 2, 3, 4)]
    pairs.append((5, sized(BYTE_ARRAY, room_permissions(rng))))
    return arg_map(pairs)


# User id, room id, properties.
MEMBERSHIP = Record([Int64(), Int64(), Custom(membership_properties)])


class MembershipSet(Field):
    """A ByteArray holding an argument list of memberships, ascending by user id and then room id, one per pair."""

    def __init__(self, longest=6):
        self.longest = longest

    def value(self, rng):
        by_pair = {}
        for _ in range(rng.randrange(self.longest + 1)):
            membership = MEMBERSHIP.value(rng)
            if rng.random() < 0.3 and by_pair:
                # Several rooms of one user, several users of one room.
                other = rng.choice(list(by_pair))
                membership[rng.randrange(2)] = other[rng.randrange(2)]
            by_pair.setdefault((membership[0], membership[1]), membership)
        return [by_pair[pair] for pair in sorted(by_pair)]

    def inner(self, value):
        return b"".join(MEMBERSHIP.encode(v) for v in value)

    def encode(self, value):
        return sized(BYTE_ARRAY, self.inner(value))


MEMBERSHIP_SET = MembershipSet()


class ClearedSpan(Field):
    """Three Int64: the minimum age of the messages to clear, then the start and end of a range of creation times.
    An age other than -1 is the one source, and then the range is sent as 0 and 0."""

    def value(self, rng):
        if rng.random() < 0.5:
            return (rng.choice([0, 60000, 2 ** 63 - 1, rng.randrange(2 ** 40)]), 0, 0)
        return (-1, Int64().value(rng), Int64().value(rng))

    def encode(self, value):
        return b"".join(Int64().encode(v) for v in value)


MESSAGES = {
    96: ("RoomsByRoomIdsRequest", request(Int64List(sorted_set=True))),
    97: ("RoomsByRoomIdsResponse", response_without_error(ROOM_SET, MEMBERSHIP_SET)),
    180: ("CreatePublicRoomRequest", request(String(30))),
    181: ("CreatePublicRoomResponse", response(Int64())),
    182: ("DeleteRoomRequest", request(Int64())),
    183: ("DeleteRoomResponse", response()),
    184: ("RenamePublicRoomRequest", request(Int64(), String(30))),
    185: ("RenamePublicRoomResponse", response()),
    186: ("CreatePrivateRoomRequest", request(Int64())),
    187: ("CreatePrivateRoomResponse", response(Int64())),
    298: ("SetSpecificRoomPermissionsRequest", request(Int64(), ROOM_PERMISSIONS)),
    299: ("SetSpecificRoomPermissionsResponse", response()),
    360: ("ClearChatHistoryRequest", request(Int64(), ClearedSpan())),
    361: ("ClearChatHistoryResponse", response()),
    364: ("SetAutoAddNewUsersToRoomRequest", request(Int64(), Bool())),
    365: ("SetAutoAddNewUsersToRoomResponse", response()),
    366: ("SetCanUsersSelfAddToRoomRequest", request(Int64(), Bool())),
    367: ("SetCanUsersSelfAddToRoomResponse", response()),
    368: ("SetCanUsersSelfRemoveFromRoomRequest", request(Int64(), Bool())),
    369: ("SetCanUsersSelfRemoveFromRoomResponse", response()),
    370: ("ClonePublicRoomRequest", request(Int64(), String(30))),
    371: ("ClonePublicRoomResponse", response(Int64())),
}
