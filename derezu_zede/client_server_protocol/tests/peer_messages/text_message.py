"""Text messages: creating, changing and deleting them, the events that carry them to a room's members, and the
requests that change one property at a time."""
import struct

from .fields import (BYTE_ARRAY, Bytes, Const, Custom, Enum, Int16, Int32, Int64, Int64List, Record, String,
                     request, response, sized)
from .users import arg_map
from .chat_records import (ISSUE_STATUSES, ISSUE_TYPES, PRIORITIES, TEXT_MARKUP_TYPE, TEXT_MESSAGE, TEXT_MESSAGE_TYPE)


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
