#include "http_request_stream_reader.h"

#include "http_content_readers.h"
#include "http_multipart_readers.h"
#include "http_request_impl.h"
#include "http_request_raw_body.h"

#include <QAbstractSocket>
#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

namespace http_server_core_impl {

namespace {

// Multipart bodies are not held in memory; the socket holds at most this much of them.
constexpr qint64 kMultipartSocketBufferSize = 1048576;
// What a stopped reader lets the socket buffer before the client is slowed down.
constexpr qint64 kStoppedSocketBufferSize = 4096;

} // namespace

HttpRequestStreamReader::HttpRequestStreamReader(QIODevice *device, const HttpRequestReaderLimits &limits,
                                                 QObject *parent)
    : QObject(parent), m_device(device), m_limits(limits), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HttpRequestStreamReader::timedOut);
    reset();
    connect(device, &QIODevice::readyRead, this, &HttpRequestStreamReader::onTcpSocketReadyRead);
    if (device->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpRequestStreamReader::onTcpSocketReadyRead);
}

HttpRequestStreamReader::~HttpRequestStreamReader()
{
    m_reader.reset();
    if (m_request && !m_request->parent())
        delete m_request;
}

void HttpRequestStreamReader::setConnectionBusy(bool busy)
{
    if (m_connectionBusy == busy)
        return;
    m_connectionBusy = busy;
    if (m_phase == Idle)
        restartTimer();
}

void HttpRequestStreamReader::setPhase(Phase phase)
{
    m_phase = phase;
    restartTimer();
}

void HttpRequestStreamReader::restartTimer()
{
    int msec = -1;
    switch (m_phase) {
    case Idle:
        msec = m_connectionBusy ? -1 : m_limits.idleTimeoutMsec;
        break;
    case Head:
        msec = m_limits.headTimeoutMsec;
        break;
    case Body:
        msec = m_limits.bodyProgressTimeoutMsec;
        break;
    case Stopped:
        break;
    }
    if (msec < 0)
        m_timer->stop();
    else
        m_timer->start(msec);
}

void HttpRequestStreamReader::reset()
{
    m_reader.reset();
    if (m_request && !m_request->parent())
        m_request->deleteLater();
    m_request = new HttpRequestImpl(qobject_cast<QTcpSocket *>(m_device.data()));
    m_reader = std::make_unique<HttpContentRequestLineReader>();
    setPhase(Idle);
}

void HttpRequestStreamReader::stop()
{
    m_reader.reset();
    setPhase(Stopped);
    disconnect(m_device, &QIODevice::readyRead, this, &HttpRequestStreamReader::onTcpSocketReadyRead);
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data()))
        socket->setReadBufferSize(kStoppedSocketBufferSize);
}

void HttpRequestStreamReader::fail(HttpResponseStatusCode status)
{
    const Phase phase = m_phase;
    if (m_device)
        m_device->skip(m_device->bytesAvailable());
    HttpRequestImpl *request = m_request;
    stop();
    qCritical() << "HttpRequestStreamReader error occurred." << status.value();
    if (phase == Body) {
        // The head was announced already: the connection just ends.
        emit error();
        return;
    }
    emit requestRefused(request, status.value());
}

void HttpRequestStreamReader::onTcpSocketReadyRead()
{
    if (!m_reader || !m_device)
        return;
    if (m_phase == Idle) {
        if (m_device->bytesAvailable() <= 0)
            return;
        setPhase(Head);
    }
    const qint64 before = m_device->bytesAvailable();
    if (m_reader->read(m_device)) {
        fail(m_reader->failureStatus());
        return;
    }
    if (m_phase == Body && m_device->bytesAvailable() < before)
        restartTimer();

    for (;;) {
        if (!m_reader->isDone())
            return;
        switch (m_reader->kind()) {
        case HttpContentAbstractReader::RequestLine: {
            auto *line = static_cast<HttpContentRequestLineReader *>(m_reader.get());
            m_request->setMethod(line->method());
            m_request->setTarget(line->target());
            m_request->setProtocolVersion(line->protocolVersion());
            m_reader = std::make_unique<HttpContentHeadersReader>();
            if (m_reader->read(m_device)) {
                fail(m_reader->failureStatus());
                return;
            }
            break;
        }
        case HttpContentAbstractReader::Headers: {
            m_request->setHeaders(static_cast<HttpContentHeadersReader *>(m_reader.get())->headers());
            m_reader.reset();
            HttpResponseStatusCode status = 400;
            if (m_headFilter && !m_headFilter(m_request, &status)) {
                // The layer above refused it; nothing about the input is wrong.
                HttpRequestImpl *request = m_request;
                stop();
                emit requestRefused(request, status.value());
                return;
            }
            m_reader = createBodyReader(&status);
            if (!m_reader) {
                fail(status);
                return;
            }
            setPhase(Body);
            if (m_reader->read(m_device)) {
                fail(m_reader->failureStatus());
                return;
            }
            QPointer<HttpRequestStreamReader> self(this);
            emit httpRequestReady(m_request);
            if (!self)
                return;
            break;
        }
        case HttpContentAbstractReader::Body: {
            HttpRequestImpl *request = m_request;
            const bool keepsAlive = request->clientKeepsAlive();
            m_request = nullptr;
            reset();
            // A client that closes after this request sends nothing the server would answer.
            if (!keepsAlive)
                stop();
            QPointer<HttpRequestStreamReader> self(this);
            emit request->body()->readyRead();
            if (self && m_phase != Stopped && m_device && m_device->bytesAvailable() > 0)
                QTimer::singleShot(0, this, &HttpRequestStreamReader::onTcpSocketReadyRead);
            return;
        }
        }
    }
}

std::unique_ptr<HttpContentAbstractReader> HttpRequestStreamReader::createBodyReader(HttpResponseStatusCode *status)
{
    const HttpHeaders headers = m_request->headers();
    // The kit reads bodies of declared length and multipart bodies; no transfer coding.
    if (headers.hasHeader(QStringLiteral("Transfer-Encoding"))) {
        *status = 501;
        return nullptr;
    }
    const HttpRequestMethod method = m_request->method();
    const bool takesBody = method == HttpRequestMethod::Post || method == HttpRequestMethod::Put
                           || method == HttpRequestMethod::Delete || method == HttpRequestMethod::Patch;
    if (takesBody && headers.isMultipartFormData()) {
        const QByteArray boundary = headers.multipartBoundaryParameter();
        if (boundary.isEmpty()) {
            *status = 400;
            return nullptr;
        }
        if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data()))
            socket->setReadBufferSize(kMultipartSocketBufferSize);
        auto *body = new HttpRequestMultipartRawBody(boundary);
        m_request->setBody(body);
        return std::make_unique<HttpContentMultipartFormBodyReader>(body, m_limits.maxBodySize);
    }
    qint64 length = headers.contentLength();
    // Two lengths that disagree leave the framing open to interpretation: refused.
    bool conflicting = false;
    for (const HttpNameValuePair &header : headers) {
        if (header.name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0
            && header.value.trimmed() != QString::number(length))
            conflicting = true;
    }
    if (conflicting || (length < 0 && headers.hasHeader(QStringLiteral("Content-Length")))) {
        *status = 400;
        return nullptr;
    }
    if (length < 0) {
        if (takesBody && !headers.contentType().isEmpty()) {
            *status = 411;
            return nullptr;
        }
        length = 0;
    }
    if (length > m_limits.maxBodySize) {
        *status = 413;
        return nullptr;
    }
    // A declared body is framed by its length whatever the method, so its bytes are never read as a request.
    auto *body = new HttpRequestRawBody(length);
    m_request->setBody(body);
    return std::make_unique<HttpContentDefinedSizeBodyReader>(body);
}

} // namespace http_server_core_impl
