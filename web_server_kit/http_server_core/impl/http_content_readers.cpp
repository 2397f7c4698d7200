#include "http_content_readers.h"

#include "http_request_raw_body.h"

#include <QIODevice>

namespace http_server_core_impl {

bool readHeadLine(QIODevice *device, qint64 maxSize, QByteArray *line, bool *failed, HttpResponseStatusCode *status,
                  HttpResponseStatusCode tooLongStatus)
{
    *failed = false;
    if (!device->canReadLine()) {
        // A line that cannot end within the limit is refused as soon as it is known, not when it ends.
        if (device->bytesAvailable() > maxSize) {
            *failed = true;
            *status = tooLongStatus;
        }
        return false;
    }
    *line = device->readLine(maxSize + 2);
    if (line->size() > maxSize || !line->endsWith('\n')) {
        *failed = true;
        *status = tooLongStatus;
        return false;
    }
    if (line->size() < 2 || line->at(line->size() - 2) != '\r') {
        *failed = true;
        *status = 400;
        return false;
    }
    return true;
}

bool HttpContentRequestLineReader::read(QIODevice *device)
{
    if (m_done)
        return false;
    if (!device || !device->isReadable())
        return fail(400);
    QByteArray line;
    bool failed = false;
    HttpResponseStatusCode status;
    if (!readHeadLine(device, kMaxHeadLineSize, &line, &failed, &status, 400))
        return failed ? fail(status) : false;
    if (line.size() <= 2)
        return fail(400);
    line.chop(2);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3)
        return fail(400);
    bool known = false;
    m_method = HttpRequestMethod::fromString(QString::fromLatin1(parts.at(0)), &known);
    if (!known || parts.at(1).isEmpty())
        return fail(400);
    m_target = QString::fromUtf8(parts.at(1));
    m_protocolVersion = parts.at(2);
    m_done = true;
    return false;
}

bool HttpContentHeadersReader::read(QIODevice *device)
{
    if (m_done)
        return false;
    if (!device || !device->isReadable())
        return fail(400);
    for (;;) {
        QByteArray line;
        bool failed = false;
        HttpResponseStatusCode status;
        if (!readHeadLine(device, kMaxHeadLineSize - m_headerBytes, &line, &failed, &status, 431))
            return failed ? fail(status) : false;
        m_headerBytes += line.size();
        if (line.size() == 2) {
            m_done = true;
            return false;
        }
        line.chop(2);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return fail(400);
        qsizetype valueStart = colon + 1;
        while (valueStart < line.size() && (line.at(valueStart) == ' ' || line.at(valueStart) == '\t'))
            ++valueStart;
        m_headers.append(HttpNameValuePair(QString::fromUtf8(line.first(colon)),
                                           QString::fromUtf8(line.sliced(valueStart))));
    }
}

HttpContentDefinedSizeBodyReader::HttpContentDefinedSizeBodyReader(HttpRequestRawBody *body) : m_body(body) {}

bool HttpContentDefinedSizeBodyReader::read(QIODevice *device)
{
    if (!device || !device->isReadable())
        return fail(400);
    if (!m_body)
        return false;
    while (!m_body->isComplete() && device->bytesAvailable() > 0) {
        const QByteArray bytes = device->read(qMin(m_body->missingSize(), device->bytesAvailable()));
        if (bytes.isEmpty())
            return fail(400);
        m_body->append(bytes);
    }
    return false;
}

bool HttpContentDefinedSizeBodyReader::isDone() const
{
    return !m_body || m_body->isComplete();
}

} // namespace http_server_core_impl

