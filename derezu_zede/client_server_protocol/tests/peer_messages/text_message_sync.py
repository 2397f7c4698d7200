"""Text message synchronisation: summary checksums, pages, id-to-last-modified maps, messages by id, the newest
messages of a room and bundles of several rooms. The sets of text messages and attachments that these messages
and the room pages carry are stated here."""
import struct

from .fields import (BYTE_ARRAY, INT64_LIST, Bool, Bytes, Const, Custom, Enum, Field, Int16, Int32, Int64,
                     Int64List, Record, RecordList, String, element, request, response_without_error, sized)
from .users import arg_map

PRIORITIES = [0, 1, 2, 3, 4, 5]  # Blocker, Critical, High, Normal, Low, Trivial
ISSUE_TYPES = [1, 2, 3, 4, 5, 6, 7]  # Task, Subtask, Bug, Epic, Story, FeatureRequest, MergeRequest
ISSUE_STATUSES = [1, 2, 3, 4, 5, 7]  # Backlog, ToDo, InProgress, ToVerify, Done, Declined (no 6)
# Initial, client checksum in progress and failed, upload in progress and failed, server verification in progress,
# mismatch and failed, ready for download.
ATTACHMENT_STATES = [1, 5, 7, 8, 9, 12, 13, 14, 15]


def unique_ids(rng, most=6):
    return sorted({Int64().value(rng) for _ in range(rng.randrange(most + 1))})


def reactions(rng):
    """None (empty), or Int32 group count, then per group its String text, Int32 count and per reaction Int64
    user id (not negative) and Int64 time, the times of a group ascending."""
    if rng.random() < 0.5:
        return b""
    groups = []
    for text in rng.sample(["+1", "\u2764", "\U0001F600", "ok"], rng.randint(1, 3)):
        times = sorted(Int64().value(rng) for _ in range(rng.randint(1, 3)))
        groups.append(String().encode(text) + Int32().encode(len(times)) + b"".join(
            Int64().encode(rng.randrange(2 ** 63)) + Int64().encode(t) for t in times))
    return Int32().encode(len(groups)) + b"".join(groups)


def message_properties(rng):
    """Every key in order: priority, last edit, read times (16-byte records by ascending user id), issue type and
    status, assignees (ascending), meeting time (empty or 16 bytes), replied-to message, reactions."""
    read_times = b"".join(struct.pack("<qq", u, Int64().value(rng)) for u in unique_ids(rng, 3))
    meeting = b"" if rng.random() < 0.5 else struct.pack("<qq", Int64().value(rng), Int64().value(rng))
    assignees = Int64List(sorted_set=True)
    return arg_map([
        (1, Enum(PRIORITIES).encode(rng.choice(PRIORITIES))),
        (2, Int64().encode(Int64().value(rng))),
        (3, sized(BYTE_ARRAY, read_times)),
        (4, Enum(ISSUE_TYPES).encode(rng.choice(ISSUE_TYPES))),
        (5, Enum(ISSUE_STATUSES).encode(rng.choice(ISSUE_STATUSES))),
        (6, assignees.encode(assignees.value(rng))),
        (7, sized(BYTE_ARRAY, meeting)),
        (8, Int64().encode(rng.choice([-1, Int64().value(rng)]))),
        (9, sized(BYTE_ARRAY, reactions(rng))),
    ])


# Id, author, room, parent, type (Regular, Issue, Meeting as Int16), markup (1 to 5), text, properties, created and
# last-modified times.
TEXT_MESSAGE = Record([Int64(), Int64(), Int64(), Int64(), Enum([0, 256, 512], Int16()), Enum([1, 2, 3, 4, 5]),
                       String(60), Custom(message_properties), Int64(), Int64()])
# Attachment id, text message id, room, state, file name, file size, checksum, properties (the thumbnail flag),
# created and last-modified times.
ATTACHMENT = Record([Int64(), Int64(), Int64(), Enum(ATTACHMENT_STATES), String(40), Int64(), Bytes(20),
                     Custom(lambda rng: arg_map([(1, Bool().encode(Bool().value(rng)))])), Int64(), Int64()])

# Sets: one ByteArray per record, ascending by id without repeats.
TEXT_MESSAGE_SET = RecordList(TEXT_MESSAGE, longest=4, unique_key=True)
ATTACHMENT_SET = RecordList(ATTACHMENT, longest=4, unique_key=True)
# An element every sender writes empty.
UNUSED = Const(Bytes(), b"")


def room_checksums(rng):
    """An argument list of Int64 room id and ByteArray 20-byte checksum pairs, by ascending room id."""
    checksum = Bytes(20, exact=20)
    return b"".join(Int64().encode(room) + checksum.encode(checksum.value(rng)) for room in unique_ids(rng))


def last_modified_times(rng):
    """16-byte records, 8-byte id then 8-byte time, little-endian, by ascending id."""
    return b"".join(struct.pack("<qq", i, Int64().value(rng)) for i in unique_ids(rng))


def packed_ids(rng):
    """Raw 8-byte little-endian ids, ascending, nothing else."""
    return b"".join(struct.pack("<q", i) for i in unique_ids(rng))


class RoomMinimumPairs(Field):
    """One Int64List: room id, smallest wanted message id, ... by ascending room id."""

    def value(self, rng):
        return [(room, Int64().value(rng)) for room in unique_ids(rng)]

    def encode(self, value):
        flat = [v for pair in value for v in pair]
        return element(INT64_LIST, struct.pack("<i", len(flat)) + b"".join(struct.pack("<q", v) for v in flat))


MESSAGES = {
    55: ("TextMessageSummaryChecksumsRequest", request(Int32())),
    56: ("TextMessageSummaryChecksumsResponse", response_without_error(Custom(room_checksums))),
    57: ("TextMessagePagesRequest", request(Int64(), Int32())),
    # Pages in list order: first id, last id, checksum.
    58: ("TextMessagePagesResponse",
         response_without_error(Int64(), RecordList(Record([Int64(), Int64(), Bytes(20, exact=20)])))),
    59: ("TextMessageIdToLastModifiedRequest", request(Int64(), Int64(), Int64())),
    60: ("TextMessageIdToLastModifiedResponse",
         response_without_error(Int64(), Int64(), Int64(), Custom(last_modified_times))),
    120: ("TextMessagesRequest", request(Custom(packed_ids))),
    121: ("TextMessagesResponse", response_without_error(TEXT_MESSAGE_SET, UNUSED)),
    167: ("LatestTextMessagesInRoomRequest", request(Int64(), Int64(), Int32())),
    168: ("LatestTextMessagesInRoomResponse", response_without_error(Int64(), TEXT_MESSAGE_SET, UNUSED, ATTACHMENT_SET)),
    385: ("TextMessageBundleRequest", request(RoomMinimumPairs())),
    386: ("TextMessageBundleResponse", response_without_error(TEXT_MESSAGE_SET, ATTACHMENT_SET)),
}
