/*
 * Reads a multipart form body as it arrives and stores each part's content in a temporary file.
 * The body reader checks the opening boundary line, then runs one part reader again and again: it
 * reads the part's headers, then streams content through a buffer that looks for the delimiter and
 * passes what precedes it to a file writer. A finished part is taken, appended to the body, and
 * the part reader is started over. A read() that returns false may just be waiting, so progress is
 * kept in members and the next call resumes there.
 */
#include "http_multipart_readers.h"

#include "full_disk_log.h"

#include <QDebug>
#include <QDir>

namespace http_server_core_impl {

HttpPartFileWriter::HttpPartFileWriter() : m_file(std::make_shared<UnbufferedTemporaryFile>())
{
    // A file that cannot be opened is dropped; with m_file null, put(), flush() and releaseFile()
    // report failure instead of writing.
    if (!m_file->open()) {
        qCritical() << "Failed to create a temporary file for a form part:" << m_file->errorString();
        m_file.reset();
    }
}

bool HttpPartFileWriter::put(QByteArrayView bytes)
{
    if (!m_file)
        return false;
    // Buffered bytes go out before a block that would overflow the buffer. This also keeps the
    // order right for the direct write below, which would otherwise overtake bytes still pending.
    if (m_pending.size() + bytes.size() > kMultipartBlockSize && !flush())
        return false;
    if (bytes.size() >= kMultipartBlockSize) {
        // A whole block goes straight to the file, without a copy into the buffer.
        return write(bytes);
    }
    m_pending.append(bytes);
    return true;
}

bool HttpPartFileWriter::flush()
{
    if (!m_file || !write(m_pending))
        return false;
    m_pending.clear();
    return true;
}

bool HttpPartFileWriter::write(QByteArrayView bytes)
{
    qsizetype done = 0;
    // An unbuffered write may take fewer bytes than offered, so the rest is offered again. A
    // result of 0 counts as failure, or the loop could spin forever.
    while (done < bytes.size()) {
        const qint64 written = m_file->write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            m_diskFull = failedForFullDisk(*m_file);
            if (m_diskFull)
                warnFullDisk(QDir::tempPath(), QStringLiteral("a part of an uploaded form"), m_file->fileName(),
                             m_file->errorString());
            return false;
        }
        done += written;
    }
    return true;
}

std::shared_ptr<UnbufferedTemporaryFile> HttpPartFileWriter::releaseFile()
{
    // The last buffered bytes must reach the file before it is closed; if they cannot, the caller
    // gets null rather than a truncated part.
    if (!m_file || !flush())
        return nullptr;
    m_file->close();
    // The move leaves m_file null, so this writer accepts nothing more and the caller decides how
    // long the file lives.
    return std::move(m_file);
}

HttpContentMultipartFormBodyPartBuffer::HttpContentMultipartFormBodyPartBuffer(
    const HttpMultipartBoundaries &boundaries)
    : m_boundaries(boundaries), m_delimiterMatcher(boundaries.delimiter)
{
}

bool HttpContentMultipartFormBodyPartBuffer::read(QIODevice *device)
{
    if (!device || !device->isReadable())
        return fail(400);
    if (m_done)
        return false;
    if (!m_writer.hasFile())
        return fail(500);
    const qsizetype delimiterSize = m_boundaries.delimiter.size();
    for (;;) {
        const QByteArray window = m_peekBuffer.peek(device);
        if (window.isEmpty())
            return false;
        const qsizetype found = m_delimiterMatcher.indexIn(window);
        if (found < 0) {
            // The last bytes could be the start of a delimiter that is still arriving.
            const qsizetype content = window.size() - (delimiterSize - 1);
            if (content <= 0)
                return false;
            // With boundary b the delimiter has 5 bytes, so 4 are held back: a window of 10 bytes
            // without a match gives 6 to the file, and the other 4 are looked at again with what
            // arrives next.
            if (!m_writer.put(QByteArrayView(window).first(content)))
                return fail(m_writer.failureStatus());
            if (!m_peekBuffer.consume(device, content))
                return fail(400);
            continue;
        }
        if (found > 0) {
            // Only the content before the delimiter is taken here; the next turn then finds the
            // delimiter at position 0. An empty part starts there and leaves an empty file.
            if (!m_writer.put(QByteArrayView(window).first(found)))
                return fail(m_writer.failureStatus());
            if (!m_peekBuffer.consume(device, found))
                return fail(400);
            continue;
        }
        // A delimiter: it ends the part when CR LF follows, and the body when "--" CR LF does. Anything else
        // (padding included) is refused rather than waited on forever.
        if (window.size() < delimiterSize + 2)
            return false;
        const QByteArrayView ending = QByteArrayView(window).sliced(delimiterSize);
        qsizetype matched = 0;
        if (ending.startsWith("\r\n")) {
            matched = delimiterSize + 2;
        } else if (ending.startsWith("--")) {
            // With boundary b, a closing delimiter takes 9 bytes. When 7 or 8 are held, its CR LF
            // may still be on the way, so this waits.
            if (ending.size() < 4)
                return false;
            if (!ending.sliced(2).startsWith("\r\n"))
                return fail(400);
            matched = delimiterSize + 4;
            m_isLast = true;
        } else {
            return fail(400);
        }
        // The CR LF after the delimiter goes too, so the next part's header reader starts right at
        // its first header line.
        if (!m_peekBuffer.consume(device, matched))
            return fail(400);
        m_done = true;
        return false;
    }
}

HttpContentMultipartFormBodyPartReader::HttpContentMultipartFormBodyPartReader(
    const HttpMultipartBoundaries &boundaries)
    : m_boundaries(boundaries), m_headersReader(std::make_unique<HttpContentHeadersReader>())
{
}

bool HttpContentMultipartFormBodyPartReader::read(QIODevice *device)
{
    if (!device || !device->isReadable())
        return fail(400);
    if (m_done)
        return false;
    // A header reader that still exists means the head is unfinished. Once it is done, the buffer
    // replaces it and goes on in the same call with the bytes already there.
    if (m_headersReader) {
        if (m_headersReader->read(device))
            return fail(m_headersReader->failureStatus());
        if (!m_headersReader->isDone())
            return false;
        m_partHeaders = m_headersReader->headers();
        m_headersReader.reset();
        m_buffer = std::make_unique<HttpContentMultipartFormBodyPartBuffer>(m_boundaries);
    }
    if (m_buffer->read(device))
        return fail(m_buffer->failureStatus());
    if (!m_buffer->isDone())
        return false;
    m_done = true;
    m_isLast = m_buffer->isLast();
    return false;
}

HttpMultipartPart HttpContentMultipartFormBodyPartReader::takePart()
{
    HttpMultipartPart part;
    if (!m_done || !m_buffer)
        return part;
    // This flushes the writer, so a write error can surface here, after the whole part was read;
    // the part then stays null and the caller fails the request.
    std::shared_ptr<UnbufferedTemporaryFile> file = m_buffer->releaseFile();
    if (!file || file->fileName().isEmpty())
        return part;
    part.isNull = false;
    part.isLast = m_isLast;
    part.headers = m_partHeaders;
    part.dispositionParameters = parseDispositionParameters(m_partHeaders.contentDisposition());
    part.file = std::move(file);
    // A part can be taken once; without the buffer a second call returns a null part.
    m_buffer.reset();
    return part;
}

void HttpContentMultipartFormBodyPartReader::startOver()
{
    // No buffer and a fresh header reader is the state of a new part reader; the next part gets
    // its own file when its head is complete.
    m_buffer.reset();
    m_headersReader = std::make_unique<HttpContentHeadersReader>();
    m_partHeaders.clear();
    m_done = false;
    m_isLast = false;
}

HttpContentMultipartFormBodyReader::HttpContentMultipartFormBodyReader(HttpRequestMultipartRawBody *body,
                                                                       qint64 length, int maxParts)
    : m_body(body), m_length(length), m_maxParts(maxParts)
{
}

HttpContentMultipartFormBodyReader::~HttpContentMultipartFormBodyReader() = default;

bool HttpContentMultipartFormBodyReader::read(QIODevice *device)
{
    if (!device || !device->isReadable())
        return fail(400);
    if (isDone())
        return false;
    // The bytes this call takes count towards the body's length (nothing arrives while it runs).
    const qint64 before = device->bytesAvailable();
    const bool failed = readParts(device);
    const qint64 available = device->bytesAvailable();
    // Added before the failure check and kept across calls, so m_bodySize is the running total of
    // the body.
    m_bodySize += before - available;
    if (failed)
        return true;
    // The closing delimiter must end exactly at the announced length: with a length of 100, a body
    // that closes after 98 bytes is refused.
    if (isDone())
        return m_bodySize == m_length ? false : fail(400);
    // A part that waits has looked at every byte there is; when those reach the end of the length, no closing
    // delimiter can come within it.
    if (m_bodySize + available >= m_length)
        return fail(400);
    // With a length of 100 and 90 bytes taken, 7 waiting bytes lead here and the rest may still
    // come; 10 would have failed above.
    return false;
}

bool HttpContentMultipartFormBodyReader::readParts(QIODevice *device)
{
    // Until the opening line is accepted there is no part reader. That line has no CR LF before
    // it, so it is compared with firstLine instead of being searched for as a delimiter, and text
    // ahead of it is refused.
    if (!m_partReader) {
        QByteArray line;
        bool failed = false;
        HttpResponseStatusCode status;
        if (!readHeadLine(device, kMaxHeadLineSize, &line, &failed, &status, 400))
            return failed ? fail(status) : false;
        if (line != m_body->boundaries().firstLine)
            return fail(400);
        m_partReader = std::make_unique<HttpContentMultipartFormBodyPartReader>(m_body->boundaries());
    }
    // Several small parts may be in the device at once, so the loop goes on until the bytes run
    // out, a part has to wait or the last part is stored.
    while (device->bytesAvailable() > 0) {
        if (m_partReader->read(device))
            return fail(m_partReader->failureStatus());
        if (!m_partReader->isDone())
            return false;
        const HttpMultipartPart part = m_partReader->takePart();
        if (part.isNull)
            return fail(m_partReader->takeFailureStatus());
        // The last part is appended before the return because the body counts as complete only
        // when its last stored part has isLast set.
        m_body->appendPart(part);
        if (part.isLast)
            return false;
        // A part that is not the last promises another. With a limit of 3, a third part passes if
        // it closes the body and gives 413 if it does not.
        if (m_body->partCount() >= m_maxParts)
            return fail(413);
        m_partReader->startOver();
    }
    return false;
}

} // namespace http_server_core_impl
