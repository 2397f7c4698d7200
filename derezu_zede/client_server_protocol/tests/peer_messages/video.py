"""Camera pictures: scalable frames with their confirmation, single-stream frames and still snapshots."""
import struct

from .fields import (BYTE_ARRAY, Bool, Bytes, Enum, Field, Int32, Int64, element, request, response_without_error,
                     sized)

SIZE = 30
# VideoCodingFormat: 0 Undefined, 1 H264, 2 H265, 3 VP9, 4 AV1.
VIDEO_CODING_FORMATS = [0, 1, 2, 3, 4]


class Size(Field):
    """A Size element: int32 width and int32 height."""

    def value(self, rng):
        return (Int32().value(rng), Int32().value(rng))

    def encode(self, value):
        return element(SIZE, struct.pack("<ii", *value))


class SvcVideoFrame(Field):
    """A ByteArray holding the argument list of a scalable frame: Int32 sequence number, Bool key frame, Int32 layer
    count, per layer Size, Int32 and ByteArray, then the Size of the original picture; empty for the null frame."""

    def value(self, rng):
        if rng.random() < 0.2:
            return None
        layers = [(Size().value(rng), Int32().value(rng), Bytes(200).value(rng)) for _ in range(rng.randrange(4))]
        return (Int32().value(rng), Bool().value(rng), layers, Size().value(rng))

    def encode(self, value):
        if value is None:
            return sized(BYTE_ARRAY, b"")
        sequence_number, key_frame, layers, original_size = value
        body = Int32().encode(sequence_number) + Bool().encode(key_frame) + Int32().encode(len(layers))
        for size, number, data in layers:
            body += Size().encode(size) + Int32().encode(number) + Bytes().encode(data)
        return sized(BYTE_ARRAY, body + Size().encode(original_size))


class TesmarVideoFrame(Field):
    """A ByteArray holding the argument list of a single-stream frame: Int8 coding format, ByteArray data, Int32
    stream index, Bool key frame, Int64 duration, presentation and decompression timestamps, Size time base,
    ByteArray auxiliary data; empty for the null frame."""

    FIELDS = [Enum(VIDEO_CODING_FORMATS), Bytes(300), Int32(), Bool(), Int64(), Int64(), Int64(), Size(), Bytes(40)]

    def value(self, rng):
        return None if rng.random() < 0.2 else [f.value(rng) for f in self.FIELDS]

    def encode(self, value):
        if value is None:
            return sized(BYTE_ARRAY, b"")
        return sized(BYTE_ARRAY, b"".join(f.encode(v) for f, v in zip(self.FIELDS, value)))


MESSAGES = {
    51: ("CameraSnapshotBroadcast", [Int64(), Bytes(400)]),
    163: ("TransmitSvcVideoFrameRequest", request(SvcVideoFrame())),
    164: ("TransmitSvcVideoFrameResponse", response_without_error(Int64())),
    165: ("SvcVideoFrameEvent", [Int64(), Int64(), SvcVideoFrame()]),
    166: ("SvcVideoFrameEventConfirmationCommand", [Int64(), Int64()]),
    378: ("TransmitVideoFrameRequest", request(TesmarVideoFrame())),
    379: ("TransmitVideoFrameResponse", response_without_error()),
    380: ("VideoFrameEvent", [Int64(), TesmarVideoFrame()]),
}
