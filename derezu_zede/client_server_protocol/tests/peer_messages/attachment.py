"""Attachment records and their synchronisation: create, rename, state, checksum, move and delete with their events;
summary checksums, pages, id-to-last-modified maps and records by id."""
import struct

from .fields import (BYTE_ARRAY, Bool, Bytes, Const, Custom, Enum, Field, Int32, Int64, Record, RecordList, String,
                     request, response, response_without_error, sized)
from .users import arg_map
from .chat_records import (ATTACHMENT, ATTACHMENT_STATE, PAGE, last_modified_times, packed_ids, room_checksums)


class OptionalAttachment(Field):
    """A ByteArray holding one attachment, or empty for the null attachment."""

    def value(self, rng):
        return None if rng.random() < 0.25 else ATTACHMENT.value(rng)

    def encode(self, value):
        return sized(BYTE_ARRAY, b"" if value is None else ATTACHMENT.inner(value))


OPTIONAL_ATTACHMENT = OptionalAttachment()
# The error slot of the create response travels always empty.
EMPTY_ERROR_SLOT = Const(Bytes(), b"")

MESSAGES = {
    36: ("AttachmentDeletedEvent", [Int64()]),
    61: ("AttachmentSummaryChecksumsRequest", request(Int32())),
    62: ("AttachmentSummaryChecksumsResponse", response_without_error(Custom(room_checksums))),
    63: ("AttachmentPagesRequest", request(Int64(), Int32())),
    64: ("AttachmentPagesResponse", response_without_error(Int64(), RecordList(PAGE))),
    65: ("AttachmentIdToLastModifiedRequest", request(Int64(), Int64(), Int64())),
    66: ("AttachmentIdToLastModifiedResponse",
         response_without_error(Int64(), Int64(), Int64(), Custom(last_modified_times))),
    74: ("UpdateAttachmentStateRequest", request(Int64(), ATTACHMENT_STATE)),
    75: ("UpdateAttachmentStateResponse", response()),
    112: ("CreateAttachmentRequest", request(Int64(), Int64(), String(40), Int64())),
    113: ("CreateAttachmentResponse", response_without_error(EMPTY_ERROR_SLOT, OPTIONAL_ATTACHMENT)),
    114: ("AttachmentsRequest", request(Custom(packed_ids))),
    115: ("AttachmentsResponse", response_without_error(RecordList(ATTACHMENT, unique_key=True))),
    116: ("AttachmentCreatedEvent", [OPTIONAL_ATTACHMENT]),
    117: ("AttachmentChangedEvent", [OPTIONAL_ATTACHMENT]),
    190: ("RenameAttachmentRequest", request(Int64(), String(40))),
    191: ("RenameAttachmentResponse", response()),
    192: ("DeleteAttachmentRequest", request(Int64())),
    193: ("DeleteAttachmentResponse", response()),
    266: ("SetAttachmentFileChecksumRequest", request(Int64(), Bytes(20))),
    267: ("SetAttachmentFileChecksumResponse", response()),
    374: ("MoveAttachmentToAnotherTextMessageRequest", request(Int64(), Int64())),
    375: ("MoveAttachmentToAnotherTextMessageResponse", response()),
}
