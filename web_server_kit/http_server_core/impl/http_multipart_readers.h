#pragma once

#include "http_content_readers.h"
#include "http_multipart_part.h"

#include <QByteArrayMatcher>

#include <memory>

namespace http_server_core_impl {

// The window of bytes the part content is scanned in, and the size of the part file writer's buffer.
constexpr qint64 kMultipartBlockSize = 524288;

// Looks ahead into a device without taking its bytes, and takes them once they are used. Bytes after a body's
// closing delimiter stay in the device for the next request.
class HttpPeekBuffer
{
public:
    // Up to kMultipartBlockSize bytes from the device's current position; empty when it holds none. A peek allocates
    // what it is asked for: asking for the whole block when a TLS record brought a few kilobytes made every upload
    // allocate half a megabyte per record.
    QByteArray peek(QIODevice *device) const
    {
        return device->peek(qMin(kMultipartBlockSize, device->bytesAvailable()));
    }
    // Takes n bytes out of the device; false when the device gives fewer.
    bool consume(QIODevice *device, qint64 n) const { return device->skip(n) == n; }
};

// Writes a part's content to its temporary file in blocks.
class HttpPartFileWriter
{
public:
    HttpPartFileWriter();

    bool hasFile() const { return m_file != nullptr; }
    bool put(QByteArrayView bytes);
    bool flush();
    // Flushes, closes and hands the file over; null when there is none or the flush fails. A received part holds
    // no descriptor: its device opens the file by name.
    std::shared_ptr<UnbufferedTemporaryFile> releaseFile();
    // The answer to a body whose part could not be written: 507 when the temporary folder's disk is full (its
    // WARNING is written then), 500 otherwise.
    int failureStatus() const { return m_diskFull ? 507 : 500; }

private:
    // Whether the file took all of bytes; notes a full disk when not.
    bool write(QByteArrayView bytes);

    std::shared_ptr<UnbufferedTemporaryFile> m_file;
    QByteArray m_pending;
    bool m_diskFull = false;
};

// The content of one part: everything up to the next delimiter, scanned a block at a time.
class HttpContentMultipartFormBodyPartBuffer : public HttpContentAbstractBodyReader
{
public:
    explicit HttpContentMultipartFormBodyPartBuffer(const HttpMultipartBoundaries &boundaries);

    bool read(QIODevice *device) override;
    bool isDone() const override { return m_done; }
    bool isLast() const { return m_isLast; }
    std::shared_ptr<UnbufferedTemporaryFile> releaseFile() { return m_writer.releaseFile(); }
    int writeFailureStatus() const { return m_writer.failureStatus(); }

private:
    HttpMultipartBoundaries m_boundaries;
    QByteArrayMatcher m_delimiterMatcher;
    bool m_done = false;
    bool m_isLast = false;
    HttpPeekBuffer m_peekBuffer;
    HttpPartFileWriter m_writer;
};

// One part: its headers, then its content.
class HttpContentMultipartFormBodyPartReader : public HttpContentAbstractBodyReader
{
public:
    explicit HttpContentMultipartFormBodyPartReader(const HttpMultipartBoundaries &boundaries);

    bool read(QIODevice *device) override;
    bool isDone() const override { return m_done; }

    // The finished part, or the null part when its file is missing or could not be written to the end
    // (takeFailureStatus then says how the client is answered).
    HttpMultipartPart takePart();
    int takeFailureStatus() const { return m_buffer ? m_buffer->writeFailureStatus() : 500; }
    void startOver();

private:
    HttpMultipartBoundaries m_boundaries;
    HttpHeaders m_partHeaders;
    bool m_done = false;
    bool m_isLast = false;
    std::unique_ptr<HttpContentHeadersReader> m_headersReader;
    std::unique_ptr<HttpContentMultipartFormBodyPartBuffer> m_buffer;
};

class HttpContentMultipartFormBodyReader : public HttpContentAbstractBodyReader
{
public:
    static constexpr int kDefaultMaxParts = 16;

    // length: the body's declared length, which alone frames it: a closing delimiter before its end, or none at
    // it, fails with 400, since a reader that went by the delimiter would take the rest (or the next request's
    // start) differently. maxParts: the most parts it may have (more fail with 413 before the next part's file is
    // made).
    HttpContentMultipartFormBodyReader(HttpRequestMultipartRawBody *body, qint64 length,
                                       int maxParts = kDefaultMaxParts);
    ~HttpContentMultipartFormBodyReader() override;

    bool read(QIODevice *device) override;
    bool isDone() const override { return !m_body || m_body->isComplete(); }

private:
    bool readParts(QIODevice *device);

    QPointer<HttpRequestMultipartRawBody> m_body;
    qint64 m_length;
    int m_maxParts;
    qint64 m_bodySize = 0;
    std::unique_ptr<HttpContentMultipartFormBodyPartReader> m_partReader;
};

} // namespace http_server_core_impl
