/*
 * Encodes the server's side of the WebSocket framing as plain bytes: text messages, pings, pongs
 * and closes, all laid out by appendFrame. It holds no state, so each result depends on the
 * arguments alone. webSocketTextFrames may put several frames into one byte array, and
 * webSocketFrameEnd finds their boundaries again from the lengths appendFrame wrote, so the two
 * must agree on the layout of a frame's head.
 */
#include "web_socket/web_socket_frames.h"

#include <QtEndian>

#include <algorithm>

namespace http_request_processor_impl {

namespace {

constexpr char kFinalFrame = char(0x80);
constexpr char kTextOpcode = 0x1;
constexpr char kContinuationOpcode = 0x0;
constexpr char kCloseOpcode = 0x8;
constexpr char kPingOpcode = 0x9;
constexpr char kPongOpcode = 0xa;

void appendFrame(QByteArray *frames, char firstByte, const char *payload, qsizetype size)
{
    frames->append(firstByte);
    // A server's frames are not masked: the length alone follows the first byte.
    if (size < 126) {
        frames->append(char(size));
    } else if (size <= 0xffff) {
        // The 126 announces a 16-bit big-endian length: 300 bytes give 126, 0x01, 0x2c.
        frames->append(char(126));
        char length[2];
        qToBigEndian(quint16(size), length);
        frames->append(length, sizeof(length));
    } else {
        frames->append(char(127));
        char length[8];
        qToBigEndian(quint64(size), length);
        frames->append(length, sizeof(length));
    }
    frames->append(payload, size);
}

} // namespace

qsizetype webSocketFrameEnd(const QByteArray &frames, qsizetype offset)
{
    const qsizetype available = frames.size() - offset;
    if (available < 2)
        return frames.size();
    const auto *head = reinterpret_cast<const uchar *>(frames.constData() + offset);
    const uchar length = head[1] & 0x7f;
    qsizetype headSize = 2;
    quint64 payloadSize = length;
    if (length == 126) {
        headSize = 4;
        if (available < headSize)
            return frames.size();
        payloadSize = qFromBigEndian<quint16>(head + 2);
    } else if (length == 127) {
        headSize = 10;
        if (available < headSize)
            return frames.size();
        payloadSize = qFromBigEndian<quint64>(head + 2);
    }
    // The checks above keep available at or above headSize, so the difference is not negative.
    // Comparing unsigned stops a huge 64-bit length before it is narrowed to qsizetype.
    if (payloadSize > quint64(available - headSize))
        return frames.size();
    return offset + headSize + qsizetype(payloadSize);
}

QByteArray webSocketTextFrames(const QString &text, qsizetype frameSize)
{
    const QByteArray payload = text.toUtf8();
    // Zero would divide by zero below, and a negative size would keep the offset from advancing.
    frameSize = std::max<qsizetype>(frameSize, 1);
    QByteArray frames;
    frames.reserve(payload.size() + (payload.size() / frameSize + 1) * 10);
    qsizetype offset = 0;
    // The body runs once even for empty text, which becomes a final text frame of length 0. Five
    // bytes with a frameSize of 2 give payloads of 2, 2 and 1 under the first bytes 0x01, 0x00 and
    // 0x80.
    do {
        const qsizetype size = std::min(frameSize, payload.size() - offset);
        const bool last = offset + size == payload.size();
        const char opcode = offset == 0 ? kTextOpcode : kContinuationOpcode;
        appendFrame(&frames, char((last ? kFinalFrame : 0) | opcode), payload.constData() + offset, size);
        offset += size;
    } while (offset < payload.size());
    return frames;
}

QByteArray webSocketPongFrame(const QByteArray &payload)
{
    QByteArray frame;
    appendFrame(&frame, char(kFinalFrame | kPongOpcode), payload.constData(), payload.size());
    return frame;
}

QByteArray webSocketPingFrame()
{
    QByteArray frame;
    appendFrame(&frame, char(kFinalFrame | kPingOpcode), nullptr, 0);
    return frame;
}

QByteArray webSocketCloseFrame(quint16 code, const QString &reason)
{
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian(code, payload.data());
    // 123 bytes of reason and the 2 of the code make 125, which still fits the one-byte length.
    payload += reason.toUtf8().left(123);
    QByteArray frame;
    appendFrame(&frame, char(kFinalFrame | kCloseOpcode), payload.constData(), payload.size());
    return frame;
}

} // namespace http_request_processor_impl
