"""Text message synchronisation: summary checksums, pages, id-to-last-modified maps, messages by id, the newest
messages of a room and bundles of several rooms."""
import struct

from .fields import (BYTE_ARRAY, INT64_LIST, Bool, Bytes, Const, Custom, Enum, Field, Int16, Int32, Int64,
                     Int64List, Record, RecordList, String, element, request, response_without_error, sized)
from .users import arg_map
from .chat_records import (ATTACHMENT_SET, TEXT_MESSAGE_SET, UNUSED, last_modified_times, packed_ids, room_checksums, unique_ids)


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
