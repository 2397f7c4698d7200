#include "data_frame.h"

#include "data_frame_buffer.h"
#include "peer_log_limiter.h"

#include <QByteArrayView>
#include <QDebug>
#include <QtEndian>

#include <algorithm>

struct DataFrame::ReadResult
{
    DataFrame frame;
    qsizetype consumed = 0; // bytes to remove from the front
    qsizetype scanFrom = 0; // where the next signature search may start, counted from the front after removal
};

namespace {

const QByteArrayView kSignature(DataFrame::Signature, DataFrame::SignatureSize);
// The lines about damaged framing concern the peer whose stream is read.
constexpr char kFramingLines[] = "framing";

} // namespace

DataFrame::DataFrame(const QByteArray &data)
    : m_isNull(false)
    , m_data(data)
{
}

// Every byte a peer sends passes through here. The fuzzers learn nothing from the loop's own comparisons, and their
// coverage hooks on it made the sanitizer build's framing several times slower than its decryption.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
qint32 DataFrame::checksum(const char *data, qsizetype size)
{
    // h = h*31 + b over signed bytes, wrapping; four bytes per step shorten the chain of multiplications.
    constexpr quint32 p1 = 31, p2 = p1 * p1, p3 = p2 * p1, p4 = p3 * p1;
    const auto *byte = reinterpret_cast<const qint8 *>(data);
    const qint8 *const fourEnd = byte + (size & ~qsizetype(3));
    const qint8 *const end = byte + size;
    quint32 h = 0;
    for (; byte != fourEnd; byte += 4) {
        h = h * p4 + quint32(qint32(byte[0])) * p3 + quint32(qint32(byte[1])) * p2 + quint32(qint32(byte[2])) * p1
            + quint32(qint32(byte[3]));
    }
    for (; byte != end; ++byte) {
        h = h * p1 + quint32(qint32(*byte));
    }
    return static_cast<qint32>(h);
}

QByteArray DataFrame::toByteArray() const
{
    if (m_data.size() > MaxDataLength) {
        qCritical() << "Data length" << m_data.size() << "exceeds the frame limit of" << MaxDataLength
                    << "bytes; the frame is not written";
        return QByteArray();
    }
    QByteArray bytes(HeaderSize + m_data.size(), Qt::Uninitialized);
    char *out = bytes.data();
    std::copy(kSignature.begin(), kSignature.end(), out);
    qToLittleEndian<qint32>(static_cast<qint32>(m_data.size()), out + 8);
    qToLittleEndian<qint32>(checksum(m_data), out + 12);
    std::copy(m_data.cbegin(), m_data.cend(), out + HeaderSize);
    return bytes;
}

DataFrame::ReadResult DataFrame::read(const char *bytes, qsizetype size, qsizetype scanFrom, qint32 maxDataLength)
{
    const QByteArrayView view(bytes, size);
    qsizetype position = 0;
    for (;;) {
        if (position == size) {
            return {DataFrame(), position, 0};
        }

        const qsizetype found = view.indexOf(kSignature, std::max(position, scanFrom));
        if (found < 0) {
            // Nothing framed here yet. The tail that may begin a signature stays; beyond the largest frame
            // a reader would accept, the bytes before that tail cannot belong to any frame.
            const qint64 limit = qint64(std::max<qint32>(maxDataLength, 0)) + HeaderSize;
            if (size - position > limit) {
                const qsizetype keep = SignatureSize - 1;
                if (PeerLogLimiter::admitCurrentPeer(kFramingLines))
                    qCritical() << "Discarded" << (size - position - keep)
                                << "bytes received without a data frame signature";
                position = size - keep;
            }
            const qsizetype nextScan = std::max(position, size - (SignatureSize - 1));
            return {DataFrame(), position, nextScan - position};
        }

        if (found > position) {
            if (PeerLogLimiter::admitCurrentPeer(kFramingLines))
                qCritical() << "Data frame signature " << DataFrame::Signature << " found at index"
                            << (found - position)
                            << " while expected at zero index. All previous data will be ignored.";
            position = found;
        }

        const qsizetype available = size - position;
        if (available < HeaderSize) {
            return {DataFrame(), position, 0};
        }

        const qint32 dataLength = qFromLittleEndian<qint32>(bytes + position + 8);
        const qint32 receivedChecksum = qFromLittleEndian<qint32>(bytes + position + 12);
        if (dataLength < 0 || dataLength > maxDataLength) {
            if (PeerLogLimiter::admitCurrentPeer(kFramingLines))
                qCritical() << "Invalid dataLength: " << dataLength;
            position += SignatureSize;
            scanFrom = position;
            continue;
        }

        if (available - HeaderSize < dataLength) {
            return {DataFrame(), position, 0};
        }

        const char *data = bytes + position + HeaderSize;
        position += HeaderSize + dataLength;
        const qint32 computedChecksum = checksum(data, dataLength);
        if (computedChecksum != receivedChecksum) {
            if (PeerLogLimiter::admitCurrentPeer(kFramingLines))
                qCritical() << "Wrong checksum: " << computedChecksum << ", while" << receivedChecksum << "expected";
            return {DataFrame(), position, 0};
        }
        return {DataFrame(QByteArray(data, dataLength)), position, 0};
    }
}

DataFrame DataFrame::readFrom(DataFrameBuffer *buffer, qint32 maxDataLength)
{
    const QByteArrayView unread = buffer->unread();
    ReadResult result = read(unread.data(), unread.size(), buffer->m_scanFrom, maxDataLength);
    buffer->consume(result.consumed, result.scanFrom);
    return std::move(result.frame);
}

DataFrame DataFrame::readNextFrom(DataFrameBuffer *buffer, qint32 maxDataLength)
{
    for (;;) {
        const qsizetype unreadBefore = buffer->size();
        DataFrame frame = readFrom(buffer, maxDataLength);
        // A null frame that consumed bytes was dropped (or junk skipped): what follows may be whole.
        if (!frame.isNull() || buffer->size() >= unreadBefore)
            return frame;
    }
}
