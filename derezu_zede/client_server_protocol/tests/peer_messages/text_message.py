"""Text messages: creating, changing and deleting them, the events that carry them to a room's members, and the
requests that change one property at a time. The text message record and its properties are stated here for
every group that carries whole messages."""
import struct

from .fields import (BYTE_ARRAY, Bytes, Const, Custom, Enum, Int16, Int32, Int64, Int64List, Record, String,
                     request, response, sized)
from .users import arg_map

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


def text_message_or_null(rng):
    """The record's bytes, or none for the null message."""
    if rng.random() < 0.2:
        return b""
    return TEXT_MESSAGE.inner(TEXT_MESSAGE.value(rng))


# The message events: the message, then an element every sender writes empty.
MESSAGE_EVENT = [Custom(text_message_or_null), Const(Bytes(), b"")]

MESSAGES = {
    29: ("TextMessageDeletedEvent", [Int64()]),
    119: ("TextMessageCreatedEvent", MESSAGE_EVENT),
    122: ("TextMessageChangedEvent", MESSAGE_EVENT),
    # Room, parent, type, markup, text, the properties carried unopened.
    198: ("CreateTextMessageRequest", request(Int64(), Int64(), TEXT_MESSAGE_TYPE, TEXT_MARKUP_TYPE, String(60),
                                              Bytes())),
    199: ("CreateTextMessageResponse", response(Int64())),
    200: ("UpdateTextMessageRequest", request(Int64(), TEXT_MESSAGE_TYPE, TEXT_MARKUP_TYPE, String(60), Bytes())),
    201: ("UpdateTextMessageResponse", response(Int64())),
    202: ("DeleteTextMessageRequest", request(Int64())),
    203: ("DeleteTextMessageResponse", response()),
    264: ("SetIssueAssigneesRequest", request(Int64(), Int64List(sorted_set=True))),
    265: ("SetIssueAssigneesResponse", response()),
    274: ("SetTextMessageUserReactionRequest", request(Int64(), String(8))),
    275: ("SetTextMessageUserReactionResponse", response()),
    276: ("SetTextMessageTypeRequest", request(Int64(), TEXT_MESSAGE_TYPE)),
    277: ("SetTextMessageTypeResponse", response()),
    278: ("SetTextMessagePriorityRequest", request(Int64(), Enum(PRIORITIES))),
    279: ("SetTextMessagePriorityResponse", response()),
    280: ("SetIssueTypeRequest", request(Int64(), Enum(ISSUE_TYPES))),
    281: ("SetIssueTypeResponse", response()),
    282: ("SetIssueStatusRequest", request(Int64(), Enum(ISSUE_STATUSES))),
    283: ("SetIssueStatusResponse", response()),
    # The meeting time: exactly 16 bytes, start and length.
    284: ("SetMeetingDateTimeDurationRequest", request(Int64(), Bytes(exact=16))),
    285: ("SetMeetingDateTimeDurationResponse", response()),
}
