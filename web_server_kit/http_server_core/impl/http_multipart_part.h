#pragma once

#include "http_multipart_part_device.h"
#include "http_request_body.h"

#include <QByteArrayMatcher>
#include <QTemporaryFile>

#include <memory>

namespace http_server_core_impl {

// The framing strings of one multipart body with boundary b.
struct HttpMultipartBoundaries
{
    HttpMultipartBoundaries() = default;
    explicit HttpMultipartBoundaries(const QByteArray &boundary);

    QByteArray boundary;
    QByteArray firstLine;        // "--" b CR LF
    QByteArray delimiter;        // CR LF "--" b
    QByteArray partDelimiter;    // CR LF "--" b CR LF
    QByteArray closingDelimiter; // CR LF "--" b "--" CR LF
};

// A temporary file that always opens read-write and unbuffered (the part writer buffers); removed when destroyed.
class UnbufferedTemporaryFile : public QTemporaryFile
{
    Q_OBJECT

public:
    using QTemporaryFile::QTemporaryFile;

    bool open() { return open(QIODevice::ReadWrite); }

protected:
    bool open(OpenMode mode) override;
};

// One received part. Copies share the temporary file, which goes when the last copy does.
struct HttpMultipartPart
{
    bool isNull = true;
    bool isLast = false;
    HttpHeaders headers;
    QList<HttpNameValuePair> dispositionParameters;
    std::shared_ptr<UnbufferedTemporaryFile> file;
};

// The parameters of a Content-Disposition value: pieces split at ';' outside quoted strings, each with a '='
// giving a trimmed name and a value with its quotes (and their escapes) removed; pieces without '=' are skipped.
QList<HttpNameValuePair> parseDispositionParameters(const QString &value);

class HttpMultipartPartDeviceImpl : public HttpMultipartPartDevice
{
    Q_OBJECT

public:
    explicit HttpMultipartPartDeviceImpl(const HttpMultipartPart &part);

    HttpHeaders partHeaders() const override { return m_part.headers; }
    QList<HttpNameValuePair> dispositionParameters() const override { return m_part.dispositionParameters; }

private:
    HttpMultipartPart m_part;
};

class HttpRequestMultipartRawBody : public HttpRequestBody
{
    Q_OBJECT

public:
    explicit HttpRequestMultipartRawBody(const QByteArray &boundary, QObject *parent = nullptr)
        : HttpRequestBody(parent), m_boundaries(boundary)
    {
    }

    bool isComplete() const override { return !m_parts.isEmpty() && m_parts.last().isLast; }
    QByteArray data() const override { return QByteArray(); }
    HttpMultipartPartDevice *partDevice(int index) const override;

    const HttpMultipartBoundaries &boundaries() const { return m_boundaries; }
    void appendPart(const HttpMultipartPart &part) { m_parts.append(part); }
    qsizetype partCount() const { return m_parts.size(); }

private:
    HttpMultipartBoundaries m_boundaries;
    QList<HttpMultipartPart> m_parts;
};

} // namespace http_server_core_impl
