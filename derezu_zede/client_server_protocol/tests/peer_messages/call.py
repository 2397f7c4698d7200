"""Call signalling: starting, accepting and ending a call, and the events that ring, confirm and end it."""
from .fields import Enum, Field, Int64, Int64List, Int8List, request, response, response_without_error

# CallEndReason: 0 Unknown, 1 DialingCanceled, 2 DialingTimedOut, 3 IncomingCallDeclined, 4 Ended.
CALL_END_REASONS = [0, 1, 2, 3, 4]
# StartCallError: the numbers 0, 1 and 2.
START_CALL_ERRORS = [0, 1, 2]


class CalleeErrors(Field):
    """Two elements of one length: the callee ids ascending without repeats (Int64List), then the error number of
    each callee in the same order (Int8List)."""

    def value(self, rng):
        callees = sorted({Int64().value(rng) for _ in range(rng.randrange(6))})
        return [(callee, rng.choice(START_CALL_ERRORS)) for callee in callees]

    def encode(self, value):
        return Int64List().encode([callee for callee, _ in value]) + Int8List().encode([e for _, e in value])


MESSAGES = {
    417: ("StartCallRequest", request(Int64(), Int64List(sorted_set=True))),
    418: ("StartCallResponse", response_without_error(CalleeErrors())),
    # The reason follows the initiator here and precedes it in 425.
    419: ("EndCallRequest", request(Int64(), Int64(), Enum(CALL_END_REASONS))),
    420: ("EndCallResponse", response()),
    421: ("AcceptCallRequest", request(Int64(), Int64())),
    422: ("AcceptCallResponse", response()),
    423: ("IncomingCallEvent", [Int64(), Int64()]),
    424: ("CallAcceptedEvent", [Int64(), Int64(), Int64()]),
    425: ("CallEndedEvent", [Int64(), Int64(), Enum(CALL_END_REASONS), Int64()]),
}
