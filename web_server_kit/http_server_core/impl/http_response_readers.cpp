/*
 * Produces the bytes of a response, head or body, and copies them to an output device in pieces. A
 * source reader lays a partition over its device from the current position, lets it copy, and lays
 * the next once that one is used up. The device's own position is the only record of progress, so
 * nothing else may move it between writes. A body reader's init() sets the length headers and,
 * with a body to send, seeks to its first byte; it has to run before compose() turns the headers
 * into text.
 */
#include "http_response_readers.h"

#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"

#include <QBuffer>

namespace http_server_core_impl {

namespace {

// The most the partition reads from its source for one write.
constexpr qint64 kMaxReadSize = 65536;

// A file device asks the system on every seek, even to where it already is.
bool seekTo(QIODevice *device, qint64 position)
{
    // A sequential device's pos() does not tell where it is, so there the seek itself has to
    // answer.
    return (!device->isSequential() && device->pos() == position) || device->seek(position);
}

} // namespace

void HttpResponsePartitionReader::setSource(QIODevice *device)
{
    // Setting the same device again keeps the range in progress; the overload with a size drops
    // it.
    if (device == m_source)
        return;
    setSource(device, device ? device->size() : 0);
}

void HttpResponsePartitionReader::setSource(QIODevice *device, qint64 size)
{
    m_source = device;
    m_size = size;
    m_first = -1;
    m_last = -1;
}

bool HttpResponsePartitionReader::setRange(qint64 first, qint64 last)
{
    // Positions are inclusive, so an empty source (size 0, last position -1) refuses even first 0.
    if (!isSourceOpen() || first < 0 || (last >= 0 && last < first) || first > m_size - 1
        || !seekTo(m_source, first)) {
        // Until a new source is set, writeTo() now returns -1, so a refused range cannot pass for
        // one sent in full.
        m_source = nullptr;
        m_first = -1;
        m_last = -1;
        return false;
    }
    m_first = first;
    // With size 10, a last of -1 and a last of 20 both become 9.
    m_last = last < 0 ? m_size - 1 : qMin(last, m_size - 1);
    return true;
}

qint64 HttpResponsePartitionReader::writeTo(QIODevice *output, qint64 maxSize)
{
    if (!isSourceOpen())
        return -1;
    if (atEnd())
        return 0;
    const qint64 position = m_source->pos();
    // For the range 0 to 99999 and a maxSize of 100000, this gives 65536 at position 0, then 99999
    // - 65536 + 1 = 34464.
    const qint64 wanted = qMin(qMin(m_last - position + 1, maxSize), kMaxReadSize);
    const QByteArray bytes = m_source->read(wanted);
    // atEnd() has just said that bytes are due, so reading none is a failure, as with a file cut
    // short after its size was taken.
    if (bytes.isEmpty())
        return -1;
    const qint64 written = output->write(bytes);
    if (written < 0)
        return -1;
    // The output may take less than was read: of 16384 bytes read at 0 it takes 10000, and the
    // source goes back to 10000 for the next call.
    if (written < bytes.size() && !m_source->seek(position + written))
        return -1;
    return written;
}

bool HttpResponsePartitionReader::atEnd() const
{
    if (!isSourceOpen() || m_first < 0)
        return true;
    // The size read when the source was set stands for its end: asking a file device would cost a stat call.
    return m_source->pos() > m_last || (m_source->isSequential() && m_source->atEnd());
}

void HttpResponseSourceReader::setSource(QIODevice *device)
{
    m_source = device;
    // Read once and shared with the partition, so the length announced in the headers and the end
    // of the copying rest on the same number.
    m_sourceSize = device ? device->size() : 0;
    delete m_partition;
    m_partition = new HttpResponsePartitionReader(this);
    m_partition->setSource(device, m_sourceSize);
}

qint64 HttpResponseSourceReader::writeTo(QIODevice *output, qint64 maxSize)
{
    if (!m_source || !m_source->isOpen())
        return -1;
    if (atEnd())
        return 0;
    if (m_partition->atEnd()) {
        const qint64 position = m_source->pos();
        // A body at position 16384 with maxSize 16384 gets the range up to 32767, which setRange()
        // cuts to the source's end. If the output takes only part, the range stays current and the
        // next call goes on within it.
        const qint64 last = boundedRanges() ? position + qMax<qint64>(maxSize, 1) - 1 : -1;
        if (!m_partition->setRange(position, last))
            return -1;
    }
    return m_partition->writeTo(output, maxSize);
}

bool HttpResponseSourceReader::atEnd() const
{
    if (!m_source || !m_source->isOpen())
        return true;
    if (!m_partition->atEnd())
        return false;
    return m_source->isSequential() ? m_source->atEnd() : m_source->pos() >= m_sourceSize;
}

bool HttpResponseHeadersReader::compose(HttpRequestContext *ctx)
{
    HttpResponse *response = ctx->response();
    auto *buffer = new QBuffer(this);
    if (!buffer->open(QIODevice::ReadWrite))
        return false;
    // Trimming takes off any line end the text brings, so that exactly one follows the status line
    // and one the last header; the empty line written after them ends the head.
    const QByteArray statusLine = response->statusLine().trimmed() + "\r\n";
    const QByteArray headers = response->headers().toByteArray().trimmed() + "\r\n";
    if (buffer->write(statusLine) != statusLine.size() || buffer->write(headers) != headers.size()
        || buffer->write("\r\n", 2) != 2)
        return false;
    // The writes left the buffer at its end, where the reader would find nothing to send.
    buffer->seek(0);
    setSource(buffer);
    return true;
}

bool HttpResponseEmptyBodyReader::init(HttpRequestContext *ctx)
{
    ctx->response()->headers().setHeader(QStringLiteral("Content-Length"), QStringLiteral("0"));
    return true;
}

bool HttpResponseContentBodyReader::init(HttpRequestContext *ctx)
{
    HttpResponse *response = ctx->response();
    QIODevice *device = response->messageBody();
    if (!device || !device->isOpen())
        return false;
    setSource(device);
    response->headers().setHeader(QStringLiteral("Content-Length"), QString::number(m_sourceSize));
    if (response->headers().contentType() == QLatin1String("application/octet-stream"))
        response->headers().setHeader(QStringLiteral("Accept-Ranges"), QStringLiteral("bytes"));
    // Whoever filled the body may have left the device at its end, and copying starts from
    // wherever it stands.
    return seekTo(device, 0);
}

bool HttpResponseRangeBodyReader::rangeApplies(HttpRequestContext *ctx)
{
    const HttpResponse *response = ctx->response();
    const HttpHeaders requestHeaders = ctx->request()->headers();
    if (response->statusCode().value() != 200 || !requestHeaders.hasHeader(QStringLiteral("Range")))
        return false;
    if (requestHeaders.hasHeader(QStringLiteral("If-Range"))) {
        const QString ifRange = requestHeaders.header(QStringLiteral("If-Range"));
        // Only the entity tag tells that the body is unchanged: a date never equals one, so it never qualifies.
        if (!response->headers().hasHeader(QStringLiteral("ETag"))
            || ifRange != response->headers().header(QStringLiteral("ETag")))
            return false;
    }
    // A Range header that does not parse is ignored, and the whole body goes out with status 200.
    return !HttpByteRange::fromRangeHeader(requestHeaders.header(QStringLiteral("Range"))).isNull;
}

bool HttpResponseRangeBodyReader::init(HttpRequestContext *ctx)
{
    if (!rangeApplies(ctx))
        return false;
    HttpResponse *response = ctx->response();
    const HttpByteRange range = HttpByteRange::fromRangeHeader(ctx->request()->headers().header(QStringLiteral("Range")));
    QIODevice *device = response->messageBody();
    setSource(device);
    const qint64 size = m_sourceSize;
    // With size 1000, a first of 1000 is already past the last byte, 999; an empty body refuses
    // any range starting at 0 or later.
    if (range.first > size - 1) {
        response->setStatusCode(416);
        response->headers().setHeader(QStringLiteral("Content-Range"), QStringLiteral("bytes */%1").arg(size));
        response->headers().setHeader(QStringLiteral("Content-Length"), QStringLiteral("0"));
        device->close();
        m_unsatisfiable = true;
        return true;
    }
    // With size 1000, first 200 and last 5000, m_last is 999, Content-Range is "bytes
    // 200-999/1000" and Content-Length is 800.
    m_last = range.last < 0 ? size - 1 : qMin(range.last, size - 1);
    response->setStatusCode(206);
    response->headers().setHeader(QStringLiteral("Content-Range"),
                                  QStringLiteral("bytes %1-%2/%3").arg(range.first).arg(m_last).arg(size));
    response->headers().setHeader(QStringLiteral("Content-Length"), QString::number(m_last - range.first + 1));
    return seekTo(device, range.first);
}

qint64 HttpResponseRangeBodyReader::writeTo(QIODevice *output, qint64 maxSize)
{
    if (m_unsatisfiable || atEnd())
        return 0;
    // The base class knows only the source's end, so the limit is cut here: with m_last 999 and
    // position 990, at most 10 bytes go out.
    return HttpResponseSourceReader::writeTo(output, qMin(maxSize, m_last - m_source->pos() + 1));
}

bool HttpResponseRangeBodyReader::atEnd() const
{
    if (m_unsatisfiable || !m_source || !m_source->isOpen())
        return true;
    return m_source->pos() > m_last || HttpResponseSourceReader::atEnd();
}

} // namespace http_server_core_impl
