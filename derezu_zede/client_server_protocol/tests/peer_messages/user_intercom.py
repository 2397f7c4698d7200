"""Intercom: the rooms a session hears, speaks to, watches camera video in and streams camera video to."""
from .fields import Field, Int64, Int64List, request, response, response_without_error

ROOM_IDS = Int64List(sorted_set=True)


class Summaries(Field):
    """Summaries one after the other without a count, five elements each: the user id and the four room id sets
    (hear, speak, watch, stream), ascending. None at all is the empty list."""

    def __init__(self, longest=5):
        self.longest = longest

    def value(self, rng):
        return [[Int64().value(rng)] + [ROOM_IDS.value(rng) for _ in range(4)]
                for _ in range(rng.choice([0, 1, rng.randrange(self.longest + 1)]))]

    def encode(self, value):
        return b"".join(Int64().encode(group[0]) + b"".join(ROOM_IDS.encode(ids) for ids in group[1:])
                        for group in value)


MESSAGES = {
    146: ("UserIntercomSummaryChangedEvent", [Int64(), ROOM_IDS, ROOM_IDS, ROOM_IDS, ROOM_IDS]),
    147: ("UserIntercomSummariesRequest", request()),
    148: ("UserIntercomSummariesResponse", response_without_error(Summaries())),
    272: ("SetUserIntercomSummaryRequest", request(ROOM_IDS, ROOM_IDS, ROOM_IDS, ROOM_IDS)),
    273: ("SetUserIntercomSummaryResponse", response()),
}
