#pragma once

#include "http_headers.h"
#include "http_request_method.h"
#include "http_response_status_code.h"

#include <QPointer>

class QIODevice;

namespace http_server_core_impl {

class HttpRequestRawBody;

// One stage of reading a request: its line, its headers or its body. read() consumes what the device holds and
// returns true on failure (failureStatus() then says how the client is answered), false when done or waiting.
class HttpContentAbstractReader
{
public:
    enum Kind { RequestLine = 0, Headers = 1, Body = 2 };

    virtual ~HttpContentAbstractReader() = default;
    virtual int kind() const = 0;
    virtual bool read(QIODevice *device) = 0;
    virtual bool isDone() const = 0;

    HttpResponseStatusCode failureStatus() const { return m_failureStatus; }

protected:
    bool fail(HttpResponseStatusCode status)
    {
        m_failureStatus = status;
        return true;
    }

private:
    HttpResponseStatusCode m_failureStatus = 400;
};

// The longest line of a head, line end included; also the most header bytes of one head (or one part's head).
constexpr qint64 kMaxHeadLineSize = 32768;

class HttpContentRequestLineReader : public HttpContentAbstractReader
{
public:
    int kind() const override { return RequestLine; }
    bool read(QIODevice *device) override;
    bool isDone() const override { return m_done; }

    HttpRequestMethod method() const { return m_method; }
    QString target() const { return m_target; }
    QByteArray protocolVersion() const { return m_protocolVersion; }

private:
    bool m_done = false;
    HttpRequestMethod m_method;
    QString m_target;
    QByteArray m_protocolVersion;
};

// Header lines up to the empty line; the same limits for a request's head and for a multipart part's head.
class HttpContentHeadersReader : public HttpContentAbstractReader
{
public:
    int kind() const override { return Headers; }
    bool read(QIODevice *device) override;
    bool isDone() const override { return m_done; }

    HttpHeaders headers() const { return m_headers; }

private:
    bool m_done = false;
    HttpHeaders m_headers;
    qint64 m_headerBytes = 0;
};

class HttpContentAbstractBodyReader : public HttpContentAbstractReader
{
public:
    int kind() const override { return Body; }
};

class HttpContentDefinedSizeBodyReader : public HttpContentAbstractBodyReader
{
public:
    explicit HttpContentDefinedSizeBodyReader(HttpRequestRawBody *body);

    bool read(QIODevice *device) override;
    bool isDone() const override;

private:
    QPointer<HttpRequestRawBody> m_body;
};

// Reads one line of a head: the bytes up to and including CR LF, or a null array while no complete line is there.
// Fails (returning true) with 400 for a line that ends in a bare LF, and with tooLongStatus for a line longer than
// maxSize or a buffered incomplete line that already is.
bool readHeadLine(QIODevice *device, qint64 maxSize, QByteArray *line, bool *failed,
                  HttpResponseStatusCode *status, HttpResponseStatusCode tooLongStatus);

} // namespace http_server_core_impl
