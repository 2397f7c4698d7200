/*
 * Packs a voice frame into bytes and unpacks it: a fixed header, the timestamp, the sequence
 * number, then the encoded data. No length is stored, so the data runs to the end of the bytes.
 */
#include "audio_frame_serializer.h"

#include <QtEndian>

#include <cstring>

namespace client_server_protocol_impl {

namespace {

// The fixed header bytes (48000 in bytes 2 and 3 is the sample rate, little-endian).
// Readers check only the first byte.
constexpr char kHeader[] = {0x01, 0x01, char(0x80), char(0xBB), 0x01, 0x0A, 0x00};
constexpr qsizetype kHeaderSize = sizeof(kHeader);
constexpr qsizetype kTimestampOffset = kHeaderSize;
constexpr qsizetype kSequenceNumberOffset = kTimestampOffset + 8;
// The header takes 7 bytes and each number 8, so the sequence number starts at 15 and the data at
// 23.
constexpr qsizetype kDataOffset = kSequenceNumberOffset + 8;

} // namespace

bool AudioFrameSerializer::fromByteArray(const QByteArray &bytes, OldTesmarAudioFrame *frame)
{
    if (bytes.isEmpty()) {
        *frame = OldTesmarAudioFrame();
        return true;
    }
    // The size check comes first because the reads below need all 23 bytes. Exactly 23 bytes give
    // a frame with empty data; 22 are refused and *frame keeps its value.
    if (bytes.size() < kDataOffset || bytes.at(0) != kHeader[0])
        return false;
    const qint64 timestampUtcMillis = qFromLittleEndian<qint64>(bytes.constData() + kTimestampOffset);
    // The bytes hold the timestamp first, but the frame's constructor takes the sequence number
    // first. Both are qint64, so swapping them would still compile.
    const qint64 sequenceNumber = qFromLittleEndian<qint64>(bytes.constData() + kSequenceNumberOffset);
    *frame = OldTesmarAudioFrame(bytes.mid(kDataOffset), sequenceNumber, timestampUtcMillis);
    return true;
}

QByteArray AudioFrameSerializer::toByteArray(const OldTesmarAudioFrame &frame)
{
    if (frame.isNull())
        return QByteArray();
    const QByteArray &data = frame.encodedData();
    // The buffer starts uninitialised, so the writes below must cover every byte of it.
    QByteArray bytes(kDataOffset + data.size(), Qt::Uninitialized);
    char *out = bytes.data();
    std::memcpy(out, kHeader, kHeaderSize);
    qToLittleEndian<qint64>(frame.timestampUtcMillis(), out + kTimestampOffset);
    qToLittleEndian<qint64>(frame.sequenceNumber(), out + kSequenceNumberOffset);
    if (!data.isEmpty())
        std::memcpy(out + kDataOffset, data.constData(), static_cast<size_t>(data.size()));
    return bytes;
}

} // namespace client_server_protocol_impl
