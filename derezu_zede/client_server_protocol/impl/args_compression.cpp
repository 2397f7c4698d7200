#include "args_compression.h"

#include "data_frame.h"
#include "decoding_log.h"

#include <QDebug>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace client_server_protocol_impl {

namespace {

constexpr qsizetype kLengthSize = 4;
// Deflate cannot expand input by more than about 1032 times; a larger declared length is grown into instead
// of reserved up front, so a small hostile payload cannot make the decoder allocate the whole frame limit.
constexpr qsizetype kMaxInflateRatio = 1032;
// Where the bytes inflated so far are first shown to the caller; from there on, each time they have doubled.
constexpr qsizetype kFirstShownSize = 262144;

// One deflate and one inflate state per thread, reset between uses instead of set up anew: a fresh deflate
// state costs about 270 KiB of memory to allocate and clear, far more than compressing a typical message.
// A reset state produces exactly the bytes of a fresh one.
class ThreadZStreams
{
public:
    ~ThreadZStreams()
    {
        if (m_deflateReady)
            deflateEnd(&m_deflate);
        if (m_inflateReady)
            inflateEnd(&m_inflate);
    }

    z_stream *deflater()
    {
        if (!m_deflateReady) {
            std::memset(&m_deflate, 0, sizeof(m_deflate));
            if (deflateInit(&m_deflate, Z_DEFAULT_COMPRESSION) != Z_OK)
                return nullptr;
            m_deflateReady = true;
        } else if (deflateReset(&m_deflate) != Z_OK) {
            return nullptr;
        }
        return &m_deflate;
    }

    z_stream *inflater()
    {
        if (!m_inflateReady) {
            std::memset(&m_inflate, 0, sizeof(m_inflate));
            if (inflateInit(&m_inflate) != Z_OK)
                return nullptr;
            m_inflateReady = true;
        } else if (inflateReset(&m_inflate) != Z_OK) {
            return nullptr;
        }
        return &m_inflate;
    }

private:
    z_stream m_deflate;
    z_stream m_inflate;
    bool m_deflateReady = false;
    bool m_inflateReady = false;
};

ThreadZStreams &threadZStreams()
{
    thread_local ThreadZStreams streams;
    return streams;
}

} // namespace

void ArgsCompression::appendCompressed(const QByteArray &bytes, QByteArray *out)
{
    const qsizetype start = out->size();
    const uLong bound = compressBound(static_cast<uLong>(bytes.size()));
    out->resize(start + kLengthSize + static_cast<qsizetype>(bound));
    char *dest = out->data() + start;
    qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), dest);
    uLongf written = 0;
    z_stream *stream = threadZStreams().deflater();
    if (stream) {
        stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream->avail_in = static_cast<uInt>(bytes.size());
        stream->next_out = reinterpret_cast<Bytef *>(dest + kLengthSize);
        stream->avail_out = static_cast<uInt>(bound);
        // With compressBound bytes of room one call finishes the stream.
        const int result = deflate(stream, Z_FINISH);
        Q_ASSERT(result == Z_STREAM_END);
        Q_UNUSED(result);
        written = stream->total_out;
    } else {
        // Out of memory for a thread state: the one-shot call allocates its own.
        written = bound;
        compress2(reinterpret_cast<Bytef *>(dest + kLengthSize), &written,
                  reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uLong>(bytes.size()),
                  Z_DEFAULT_COMPRESSION);
    }
    out->resize(start + kLengthSize + static_cast<qsizetype>(written));
}

bool ArgsCompression::uncompress(const char *data, qsizetype size, qsizetype maxSize, QByteArray *out,
                                 const std::function<bool(QByteArrayView)> &onInflated)
{
    if (size < kLengthSize) {
        if (admitDecodingLine())
            qCritical() << "Cannot uncompress args: no length";
        return false;
    }
    const qsizetype limit = std::clamp<qsizetype>(maxSize, 1, DataFrame::MaxDataLength);
    const quint32 declaredLength = qFromBigEndian<quint32>(data);
    if (declaredLength > static_cast<quint32>(limit)) {
        if (admitDecodingLine())
            qCritical() << "Compressed args too long:" << declaredLength;
        return false;
    }
    const qsizetype streamSize = size - kLengthSize;
    if (streamSize == 0) {
        // qCompress writes only the zero length for empty input.
        if (declaredLength != 0) {
            if (admitDecodingLine())
                qCritical() << "Cannot uncompress args: no data";
            return false;
        }
        *out = QByteArray();
        return true;
    }

    z_stream *inflater = threadZStreams().inflater();
    if (!inflater) {
        if (admitDecodingLine())
            qCritical() << "Cannot uncompress args: no inflate state";
        return false;
    }
    z_stream &stream = *inflater;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + kLengthSize));
    stream.avail_in = static_cast<uInt>(streamSize);

    QByteArray result;
    result.resize(qBound<qsizetype>(1, qMin<qsizetype>(declaredLength, streamSize * kMaxInflateRatio + 64), limit));
    qsizetype produced = 0;
    qsizetype nextShown = onInflated ? kFirstShownSize : limit + 1;
    bool tooLong = false;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == result.size()) {
            if (produced == limit) {
                // Full at the limit: only the end of the stream may follow. Probe for one more byte.
                char spare = 0;
                stream.next_out = reinterpret_cast<Bytef *>(&spare);
                stream.avail_out = 1;
                status = inflate(&stream, Z_NO_FLUSH);
                tooLong = stream.avail_out == 0;
                break;
            }
            result.resize(qMin(result.size() * 2, limit));
        }
        const qsizetype end = qMin(result.size(), nextShown);
        stream.next_out = reinterpret_cast<Bytef *>(result.data() + produced);
        stream.avail_out = static_cast<uInt>(end - produced);
        // Z_OK means progress; anything else ends the loop: the stream's end, damage, or input cut short.
        status = inflate(&stream, Z_NO_FLUSH);
        produced = end - static_cast<qsizetype>(stream.avail_out);
        if (produced == nextShown && status == Z_OK) {
            if (!onInflated(QByteArrayView(result.constData(), produced)))
                return false;
            nextShown *= 2;
        }
    }

    if (tooLong) {
        if (admitDecodingLine())
            qCritical() << "Compressed args inflate beyond" << limit << "bytes";
        return false;
    }
    if (status != Z_STREAM_END) {
        if (admitDecodingLine())
            qCritical() << "Cannot uncompress args: zlib status" << status;
        return false;
    }
    result.resize(produced);
    *out = std::move(result);
    return true;
}

} // namespace client_server_protocol_impl
