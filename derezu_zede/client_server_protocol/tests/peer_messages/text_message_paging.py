"""Read marks, room pages, nudges and the typing notice."""

from .fields import Bool, Custom, Field, Int32, Int64, Int64List, request, response, response_without_error
from .chat_records import ATTACHMENT_SET, TEXT_MESSAGE_SET, unique_ids


class ReadMarks(Field):
    """Two Int64Lists: the ids of the messages read (order and repeats kept), then no read times or one per id."""

    def value(self, rng):
        ids = Int64List().value(rng)
        ids += ids[:rng.randrange(2)]  # a repeated id now and then
        times = [] if rng.random() < 0.4 else [Int64().value(rng) for _ in ids]
        return ids, times

    def encode(self, value):
        return Int64List().encode(value[0]) + Int64List().encode(value[1])


def comment_counts(rng):
    """A nested argument list: Int32 count n, then n pairs of Int64 message id and Int32 count, ascending by id."""
    ids = unique_ids(rng)
    return Int32().encode(len(ids)) + b"".join(Int64().encode(i) + Int32().encode(Int32().value(rng)) for i in ids)


MESSAGES = {
    232: ("SetTextMessagesReadTimestampsRequest", request(ReadMarks())),
    233: ("SetTextMessagesReadTimestampsResponse", response()),
    # The form with the parent: room, parent, boundary, limit, direction (true: Next).
    376: ("TextMessagesInRoomRequest", request(Int64(), Int64(), Int64(), Int32(), Bool())),
    377: ("TextMessagesInRoomResponse",
          response_without_error(Int64(), Int64(), TEXT_MESSAGE_SET, ATTACHMENT_SET, Custom(comment_counts))),
    229: ("SendNudgeRequest", request(Int64(), Int64List(sorted_set=True))),
    230: ("SendNudgeResponse", response()),
    231: ("NudgeEvent", [Int64(), Int64()]),
    # User, room, typing, edited message, a value carried unchanged.
    52: ("TypingStateBroadcast", [Int64(), Int64(), Bool(), Int64(), Int64()]),
}
