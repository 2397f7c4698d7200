#pragma once

#include "http_byte_range.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>

class HttpRequestContext;

namespace http_server_core_impl {

// A producer of response bytes: the head or the body, written to the socket in bounded pieces.
class HttpResponseAbstractReader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setSource(QIODevice *device) = 0;
    // Writes at most maxSize bytes; the count written, 0 with nothing to write, -1 on failure.
    virtual qint64 writeTo(QIODevice *output, qint64 maxSize) = 0;
    virtual bool atEnd() const = 0;
};

// A range of a source device, first to last inclusive. The source's position always ends just after the bytes
// the output took.
class HttpResponsePartitionReader : public HttpResponseAbstractReader
{
    Q_OBJECT

public:
    using HttpResponseAbstractReader::HttpResponseAbstractReader;

    void setSource(QIODevice *device) override;
    // With the size the caller already knows.
    void setSource(QIODevice *device, qint64 size);
    qint64 writeTo(QIODevice *output, qint64 maxSize) override;
    bool atEnd() const override;

    // last -1: up to the end. False (and the source dropped) for a range outside the source or a failed seek.
    bool setRange(qint64 first, qint64 last);
    bool hasRange() const { return m_first >= 0; }

private:
    bool isSourceOpen() const { return m_source && m_source->isOpen(); }

    QPointer<QIODevice> m_source;
    qint64 m_size = 0;
    qint64 m_first = -1;
    qint64 m_last = -1;
};

// Common to the head and body producers: a source and the partition over it.
class HttpResponseSourceReader : public HttpResponseAbstractReader
{
    Q_OBJECT

public:
    using HttpResponseAbstractReader::HttpResponseAbstractReader;

    void setSource(QIODevice *device) override;
    qint64 writeTo(QIODevice *output, qint64 maxSize) override;
    bool atEnd() const override;

protected:
    // Sets the next range once the current one is done: the rest of the source for the head, at most maxSize
    // bytes for a body.
    virtual bool boundedRanges() const = 0;

    QPointer<QIODevice> m_source;
    qint64 m_sourceSize = 0;
    HttpResponsePartitionReader *m_partition = nullptr;
};

class HttpResponseHeadersReader : public HttpResponseSourceReader
{
    Q_OBJECT

public:
    using HttpResponseSourceReader::HttpResponseSourceReader;

    // Composes the head of the context's response (after the body producer has set the length headers).
    bool compose(HttpRequestContext *ctx);

protected:
    bool boundedRanges() const override { return false; }
};

class HttpResponseBodyReader : public HttpResponseSourceReader
{
    Q_OBJECT

public:
    using HttpResponseSourceReader::HttpResponseSourceReader;

    // Prepares the response's headers and the source; false when the body cannot be sent.
    virtual bool init(HttpRequestContext *ctx) = 0;
    bool isSourceReady() const { return m_source && m_source->isOpen(); }

protected:
    bool boundedRanges() const override { return true; }
};

class HttpResponseEmptyBodyReader : public HttpResponseBodyReader
{
    Q_OBJECT

public:
    using HttpResponseBodyReader::HttpResponseBodyReader;

    bool init(HttpRequestContext *ctx) override;
    qint64 writeTo(QIODevice *, qint64) override { return 0; }
    bool atEnd() const override { return true; }
};

class HttpResponseContentBodyReader : public HttpResponseBodyReader
{
    Q_OBJECT

public:
    using HttpResponseBodyReader::HttpResponseBodyReader;

    bool init(HttpRequestContext *ctx) override;
};

// The bytes of one range of the body, answered with 206 (or 416 with no body when the range starts past the end).
class HttpResponseRangeBodyReader : public HttpResponseBodyReader
{
    Q_OBJECT

public:
    using HttpResponseBodyReader::HttpResponseBodyReader;

    // Whether the context's request asks for a range the response can answer: status 200, a Range header, an
    // If-Range (when given) equal to the response's ETag, and a range that parses.
    static bool rangeApplies(HttpRequestContext *ctx);

    bool init(HttpRequestContext *ctx) override;
    qint64 writeTo(QIODevice *output, qint64 maxSize) override;
    bool atEnd() const override;

private:
    bool m_unsatisfiable = false;
    qint64 m_last = -1;
};

} // namespace http_server_core_impl
