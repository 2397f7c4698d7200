"""User pictures: checksums, single pictures, picture changes, thumbnails and the change event."""
from .fields import (BYTE_ARRAY, Bytes, Const, Enum, Field, Int32, Int64, Int64List, Record, request, response,
                     response_without_error, sized)

# User id, image data, properties (no fields: always empty), created and last-modified times.
PICTURE_RECORD = Record([Int64(), Bytes(300), Const(Bytes(), b""), Int64(), Int64()])


class Picture(Field):
    """A ByteArray holding a picture, or empty for the null picture."""

    def value(self, rng):
        return None if rng.random() < 0.25 else PICTURE_RECORD.value(rng)

    def encode(self, value):
        return sized(BYTE_ARRAY, b"" if value is None else PICTURE_RECORD.inner(value))


class Thumbnails(Field):
    """Int32 count, then per user in ascending id an Int64 id and a ByteArray thumbnail (empty for none)."""

    def value(self, rng):
        by_id = {Int64().value(rng): Bytes(200).value(rng) for _ in range(rng.randrange(6))}
        return sorted(by_id.items())

    def encode(self, value):
        return Int32().encode(len(value)) + b"".join(Int64().encode(k) + Bytes().encode(v) for k, v in value)


PICTURE = Picture()

MESSAGES = {
    17: ("UserPicturesChecksumRequest", request()),
    18: ("UserPicturesChecksumResponse", response_without_error(Bytes(20, exact=20), Bytes(20))),
    19: ("UserPictureRequest", request(Int64(), Int64())),
    20: ("UserPictureResponse", response_without_error(Enum([0, 1, 2]), Int64(), PICTURE)),
    132: ("UserPictureChangedEvent", [PICTURE]),
    176: ("SetUserPictureRequest", request(Int64(), Bytes(300), Const(Bytes(), b""))),
    177: ("SetUserPictureResponse", response()),
    208: ("UserThumbnailsRequest", request(Int64List(sorted_set=True))),
    209: ("UserThumbnailsResponse", response_without_error(Thumbnails())),
}
