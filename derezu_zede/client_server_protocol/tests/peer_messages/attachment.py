"""Attachment records and their synchronisation: create, rename, state, checksum, move and delete with their events;
summary checksums, pages, id-to-last-modified maps and records by id."""
import struct

from .fields import (BYTE_ARRAY, Bool, Bytes, Const, Custom, Enum, Field, Int32, Int64, Record, RecordList, String,
                     request, response, response_without_error, sized)
from .users import arg_map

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


class OptionalAttachment(Field):
    """A ByteArray holding one attachment, or empty for the null attachment."""

    def value(self, rng):
        return None if rng.random() < 0.25 else ATTACHMENT.value(rng)

    def encode(self, value):
        return sized(BYTE_ARRAY, b"" if value is None else ATTACHMENT.inner(value))


def unique_ids(rng):
    return sorted({Int64().value(rng) for _ in range(rng.randrange(6))})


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


# First id, last id, checksum.
PAGE = Record([Int64(), Int64(), Bytes(20, exact=20)])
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
