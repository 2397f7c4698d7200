#include "http_content_readers.h"

#include "http_request_raw_body.h"

#include <QIODevice>

#include <algorithm>

namespace http_server_core_impl {

namespace {

// Bytes that no line of a head may hold once its CR LF is taken off. A reader in front of the server (a proxy, a
// cache) may end a line at a bare CR or stop at a NUL where this one would not; what the two then take for the
// next header, or the next request, differs, so such a head is refused rather than read one way.
bool holdsLineBreakOrNul(QByteArrayView line)
{
    return line.contains('\r') || line.contains('\0');
}

// The characters of a header name (a token); a name with anything else, space before its colon above all, is one
// that other readers may take as a different header or none.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView bytes)
{
    return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), isTokenChar);
}

} // namespace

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
    if (holdsLineBreakOrNul(line))
        return fail(400);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3)
        return fail(400);
    // "HTTP/" digit "." digit, or it is no request of this protocol at all; of those, only the versions whose
    // framing this server reads.
    const QByteArray &version = parts.at(2);
    if (version.size() != 8 || !version.startsWith("HTTP/") || !isDigit(version.at(5)) || version.at(6) != '.'
        || !isDigit(version.at(7)))
        return fail(400);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(505);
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
        // A line that starts with white space continues the one before (obs-fold), which readers join differently.
        if (line.startsWith(' ') || line.startsWith('\t') || holdsLineBreakOrNul(line))
            return fail(400);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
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
        if (m_body->readFrom(device, device->bytesAvailable()) <= 0)
            return fail(400);
    }
    return false;
}

bool HttpContentDefinedSizeBodyReader::isDone() const
{
    return !m_body || m_body->isComplete();
}

} // namespace http_server_core_impl

