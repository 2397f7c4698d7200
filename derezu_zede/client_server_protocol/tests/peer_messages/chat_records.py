"""The chat records that several message groups carry: text messages with their properties, attachments, their
sets, and the values of synchronisation (checksums per room, last-modified times, packed ids, pages)."""
import struct

from .fields import (BYTE_ARRAY, Bool, Bytes, Const, Custom, Enum, Int16, Int32, Int64, Int64List, Record, RecordList,
                     String, sized)
from .users import arg_map


def unique_ids(rng, most=6):
    return sorted({Int64().value(rng) for _ in range(rng.randrange(most + 1))})


TEXT_MESSAGE_TYPES = [0, 256, 512]  # Regular, Issue, Meeting (Int16)
TEXT_MARKUP_TYPES = [1, 2, 3, 4, 5]  # TextPlain, TextHtml, TextMarkdown, TextCode, TextLatex
PRIORITIES = [0, 1, 2, 3, 4, 5]  # Blocker, Critical, High, Normal, Low, Trivial
ISSUE_TYPES = [1, 2, 3, 4, 5, 6, 7]  # Task, Subtask, Bug, Epic, Story, FeatureRequest, MergeRequest
ISSUE_STATUSES = [1, 2, 3, 4, 5, 7]  # Backlog, ToDo, InProgress, ToVerify, Done, Declined (no 6)

TEXT_MESSAGE_TYPE = Enum(TEXT_MESSAGE_TYPES, Int16())
TEXT_MARKUP_TYPE = Enum(TEXT_MARKUP_TYPES)


def read_timestamps(rng):
    """Who read the message and when: per user 8 bytes id and 8 bytes time, little-endian, ascending by id."""
    user_ids = sorted({Int64().value(rng) for _ in range(rng.randrange(4))})
    return b"".join(struct.pack("<qq", user_id, Int64().value(rng)) for user_id in user_ids)


def date_time_duration(rng):
    """No meeting time (empty), or the start and the length, 8 bytes little-endian each."""
    return b"" if rng.random() < 0.5 else struct.pack("<qq", Int64().value(rng), Int64().value(rng))


def user_reactions(rng):
    """Nothing, or the argument list: Int32 group count, then per group the String reaction, Int32 count and per
    reaction Int64 user id and Int64 time. Every group has a text and a reaction, users are not negative and the
    times of a group ascend, as the server keeps them."""
    if rng.random() < 0.4:
        return b""
    groups = []
    for text in rng.sample(["\U0001F44D", "ok", "\u2764", "+1"], rng.randint(1, 3)):
        times = sorted(Int64().value(rng) for _ in range(rng.randint(1, 3)))
        reactions = b"".join(Int64().encode(rng.randint(0, 2 ** 63 - 1)) + Int64().encode(t) for t in times)
        groups.append(String().encode(text) + Int32().encode(len(times)) + reactions)
    return Int32().encode(len(groups)) + b"".join(groups)


def text_message_properties(rng):
    """The property record as the server writes it, every key present: priority 1, last edit 2, read times 3,
    issue type 4, issue status 5, assignees 6 (ascending, no repeats), meeting time 7, replied-to message 8 (-1
    for none), reactions 9."""
    pairs = [
        (1, Enum(PRIORITIES).encode(rng.choice(PRIORITIES))),
        (2, Int64().encode(Int64().value(rng))),
        (3, sized(BYTE_ARRAY, read_timestamps(rng))),
        (4, Enum(ISSUE_TYPES).encode(rng.choice(ISSUE_TYPES))),
        (5, Enum(ISSUE_STATUSES).encode(rng.choice(ISSUE_STATUSES))),
        (6, Int64List(sorted_set=True).encode(Int64List(sorted_set=True).value(rng))),
        (7, sized(BYTE_ARRAY, date_time_duration(rng))),
        (8, Int64().encode(rng.choice([-1, Int64().value(rng)]))),
        (9, sized(BYTE_ARRAY, user_reactions(rng))),
    ]
    return arg_map(pairs)


TEXT_MESSAGE_PROPERTIES = Custom(text_message_properties)

# Id, author, room, parent (0 for a top-level message), type, markup, text, properties, created and last-modified
# times.
TEXT_MESSAGE = Record([Int64(), Int64(), Int64(), Int64(), TEXT_MESSAGE_TYPE, TEXT_MARKUP_TYPE, String(60),
                       TEXT_MESSAGE_PROPERTIES, Int64(), Int64()])



# Initial, client checksum in progress and failed, upload in progress and failed, server verification in progress,
# mismatch and failed, ready for download.
ATTACHMENT_STATE = Enum([1, 5, 7, 8, 9, 12, 13, 14, 15])


def attachment_properties(rng):
    """The property record: key 1, the thumbnail flag, always written."""
    flag = Bool()
    return arg_map([(1, flag.encode(flag.value(rng)))])


# Attachment id, text message id, room id, state, file name, file size, file checksum, properties, created and
# last-modified times.
ATTACHMENT = Record([Int64(), Int64(), Int64(), ATTACHMENT_STATE, String(40), Int64(), Bytes(20),
                     Custom(attachment_properties), Int64(), Int64()])



# Sets: one ByteArray per record, ascending by id without repeats.
TEXT_MESSAGE_SET = RecordList(TEXT_MESSAGE, longest=4, unique_key=True)
ATTACHMENT_SET = RecordList(ATTACHMENT, longest=4, unique_key=True)
# An element every sender writes empty.
UNUSED = Const(Bytes(), b"")
# First id, last id, checksum.
PAGE = Record([Int64(), Int64(), Bytes(20, exact=20)])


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

