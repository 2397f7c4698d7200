"""Voice frames over UDP in their older and their Opus form, and the VoIP push token of a device."""
import struct

from .fields import BYTE_ARRAY, Bytes, Field, Int32, Int64, Record, String, UInt16, UInt32, request, response, sized

# The older form: seven fixed header bytes (form 1, 1, 48000 little-endian, 1, 10, 0), the timestamp in UTC
# milliseconds and the sequence number (both 64-bit little-endian), then the encoded audio.
AUDIO_FRAME_HEADER = bytes([0x01, 0x01, 0x80, 0xBB, 0x01, 0x0A, 0x00])

# The Opus form: an argument list of the encoded audio, the RTP sequence number and the RTP timestamp.
OPUS_FRAME = Record([Bytes(200), UInt16(), UInt32()])


class AudioFrame(Field):
    """A ByteArray holding the older frame form, or empty for the null frame."""

    def value(self, rng):
        if rng.random() < 0.2:
            return None
        return (rng.randint(-2 ** 63, 2 ** 63 - 1), rng.randint(-2 ** 63, 2 ** 63 - 1), Bytes(300).value(rng))

    def encode(self, value):
        if value is None:
            return sized(BYTE_ARRAY, b"")
        timestamp, sequence_number, data = value
        return sized(BYTE_ARRAY, AUDIO_FRAME_HEADER + struct.pack("<qq", timestamp, sequence_number) + data)


class OpusFrame(Field):
    """A ByteArray holding the Opus frame form, or empty for the null frame."""

    def value(self, rng):
        return None if rng.random() < 0.2 else OPUS_FRAME.value(rng)

    def encode(self, value):
        return sized(BYTE_ARRAY, b"" if value is None else OPUS_FRAME.inner(value))


MESSAGES = {
    161: ("TransmitAudioFrameCommand", [AudioFrame()]),
    162: ("AudioFrameEvent", [Int64(), Int32(), AudioFrame()]),
    394: ("TransmitOpusFrameCommand", [Int64(), OpusFrame()]),
    395: ("OpusFrameEvent", [Int64(), Int32(), OpusFrame()]),
    223: ("SetVoIPDeviceTokenRequest", request(String(200))),
    224: ("SetVoIPDeviceTokenResponse", response()),
}
