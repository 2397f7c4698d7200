"""Attachment transfer: chunked upload with its outcome, upload and checksum progress, the state of an unfinished
upload, chunked download and thumbnails."""
from .fields import Bool, Bytes, Const, Enum, Int32, Int64, request, response, response_without_error

# NoError, AttachmentNotFoundByAttachmentIdError, WrongAttachmentStateError, WrongChunkOffsetError,
# ChunkDataTooLongError, FileWriteError, UnknownError.
CHUNK_OUTCOME = Enum(range(7))
CHUNK = Bytes(3000)
IMAGE = Bytes(600)

MESSAGES = {
    39: ("AppendAttachmentChunkRequest", request(Int64(), Int64(), CHUNK)),
    # The error slot is always empty; the outcome travels after the attachment id.
    40: ("AppendAttachmentChunkResponse", response_without_error(Const(Bytes(), b""), Int64(), CHUNK_OUTCOME)),
    41: ("AttachmentUploadProgressEvent", [Int64(), Int64()]),
    42: ("AttachmentChunkRequest", request(Int64(), Int64(), Int32())),
    43: ("AttachmentChunkResponse", response(Int64(), Int64(), CHUNK)),
    46: ("AttachmentChecksumCalculationProgressBroadcast", [Int64(), Int64()]),
    76: ("AttachmentFileInfoRequest", request(Int64())),
    77: ("AttachmentFileInfoResponse", response_without_error(Int64(), Bool(), Int64())),
    110: ("AttachmentThumbnailRequest", request(Int64())),
    111: ("AttachmentThumbnailResponse", response(Int64(), IMAGE)),
    137: ("SetAttachmentThumbnailRequest", request(Int64(), IMAGE)),
    138: ("SetAttachmentThumbnailResponse", response()),
}
