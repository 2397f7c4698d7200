#include "http_request_stream_reader.h"

#include "http_content_readers.h"
#include "http_multipart_readers.h"
#include "http_request_impl.h"
#include "http_request_raw_body.h"
#include "peer_log_limiter.h"

#include "http_response.h"
#include "http_server.h"

#include <QAbstractSocket>
#include <QSslSocket>
#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace http_server_core_impl {

namespace {

// What the socket reads ahead of the reader. A client may send its body right behind its head, before the head's
// credentials are checked: the connection then holds no more than this of a body that may yet be refused.
constexpr qint64 kSocketBufferSize = 262144;
// What the socket decrypts and hands over at a time of a body held in memory: a long body is taken a piece at a
// time between what else waits on the main thread.
constexpr qint64 kBodySocketBufferSize = 65536;
// Multipart bodies are not held in memory; the socket holds at most this much of them.
constexpr qint64 kMultipartSocketBufferSize = 1048576;
// What a stopped reader lets the socket buffer before the client is slowed down.
constexpr qint64 kStoppedSocketBufferSize = 4096;
// A TLS socket holding less than this is asked to decrypt more (askForMoreInput).
constexpr qint64 kAskForMoreBelow = 65536;

} // namespace

HttpRequestStreamReader::HttpRequestStreamReader(QIODevice *device, const HttpRequestReaderLimits &limits,
                                                 QObject *parent)
    : QObject(parent), m_device(device), m_limits(limits), m_timer(new QTimer(this)), m_bodyRateTimer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HttpRequestStreamReader::timedOut);
    m_bodyRateTimer->setSingleShot(true);
    // A coarse timer may fire a little early, which would cut a body off before its grace is over.
    m_bodyRateTimer->setTimerType(Qt::PreciseTimer);
    connect(m_bodyRateTimer, &QTimer::timeout, this, &HttpRequestStreamReader::checkBodyRate);
    if (auto *socket = qobject_cast<QAbstractSocket *>(device))
        socket->setReadBufferSize(kSocketBufferSize);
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

void HttpRequestStreamReader::setNextRequestHeld(bool held)
{
    if (m_nextRequestHeld == held)
        return;
    m_nextRequestHeld = held;
    if (!held && m_phase == Idle && m_device && m_device->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpRequestStreamReader::onTcpSocketReadyRead);
}

void HttpRequestStreamReader::setPhase(Phase phase)
{
    const Phase previous = m_phase;
    m_phase = phase;
    restartTimer();
    if (phase == Body && previous != Body) {
        m_bodyClock.start();
        m_bodyBytes = 0;
        if (m_limits.minBodyBytesPerSecond > 0)
            m_bodyRateTimer->start(qMax(m_limits.bodyRateGraceMsec, 0));
    } else if (phase != Body) {
        m_bodyRateTimer->stop();
    }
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
    case HeadCheck:
        // The server's own check: the client waits for it.
    case Stopped:
        break;
    }
    if (msec < 0)
        m_timer->stop();
    else
        m_timer->start(msec);
}

// The body is due at the floor rate since the end of its head, and whole once that much is due; a client that
// sent quickly earns the time to send the rest. What waits in the socket counts as arrived.
void HttpRequestStreamReader::checkBodyRate()
{
    if (m_phase != Body || !m_device)
        return;
    if (m_device->bytesAvailable() > 0) {
        const QPointer<HttpRequestImpl> request = m_request;
        onTcpSocketReadyRead();
        if (m_phase != Body || m_request != request)
            return;
    }
    const qint64 rate = m_limits.minBodyBytesPerSecond;
    const qint64 elapsed = m_bodyClock.elapsed();
    if (elapsed < m_limits.bodyRateGraceMsec) {
        m_bodyRateTimer->start(int(m_limits.bodyRateGraceMsec - elapsed));
        return;
    }
    qint64 due = rate * elapsed / 1000;
    if (m_expectedBodySize >= 0)
        due = qMin(due, m_expectedBodySize);
    if (m_bodyBytes < due) {
        fail(408);
        return;
    }
    // The next moment at which what has arrived falls behind.
    const qint64 nextMsec = m_bodyBytes * 1000 / rate + 1;
    m_bodyRateTimer->start(int(qBound(qint64(1), nextMsec - elapsed, qint64(std::numeric_limits<int>::max()))));
}

void HttpRequestStreamReader::reset()
{
    m_reader.reset();
    if (m_request && !m_request->parent())
        m_request->deleteLater();
    m_request = new HttpRequestImpl(qobject_cast<QTcpSocket *>(m_device.data()));
    m_reader = std::make_unique<HttpContentRequestLineReader>();
    m_expectedBodySize = -1;
    m_bodyLimit = m_limits.maxBodySize;
    m_bodyOwner.clear();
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
    if (m_device)
        m_device->skip(m_device->bytesAvailable());
    HttpRequestImpl *request = m_request;
    const auto *socket = qobject_cast<const QAbstractSocket *>(m_device.data());
    const QString peer = socket ? socket->peerAddress().toString() : QString();
    stop();
    // A peer sending malformed requests on many connections must not fill the log.
    if (PeerLogLimiter::instance().admit(peer, "http request"))
        qCritical() << "HttpRequestStreamReader error occurred." << status.value() << "peer:" << peer;
    emit requestRefused(request, status.value());
}

void HttpRequestStreamReader::holdInput(bool hold)
{
    auto *socket = qobject_cast<QAbstractSocket *>(m_device.data());
    if (!socket)
        return;
    if (hold) {
        m_heldReadBufferSize = socket->readBufferSize();
        socket->setReadBufferSize(kStoppedSocketBufferSize);
    } else if (m_heldReadBufferSize >= 0) {
        socket->setReadBufferSize(m_heldReadBufferSize);
        m_heldReadBufferSize = -1;
        askForMoreInput();
    }
}

void HttpRequestStreamReader::onTcpSocketReadyRead()
{
    if (!m_reader || !m_device)
        return;
    if (m_phase == Idle) {
        if (m_device->bytesAvailable() <= 0 || m_nextRequestHeld)
            return;
        setPhase(Head);
    }
    if (readCurrent())
        advance();
}

bool HttpRequestStreamReader::readCurrent()
{
    const qint64 before = m_device->bytesAvailable();
    const bool failed = m_reader->read(m_device);
    const qint64 taken = before - m_device->bytesAvailable();
    if (m_phase == Body && taken > 0) {
        m_bodyBytes += taken;
        restartTimer();
    }
    if (failed) {
        fail(m_reader->failureStatus());
        return false;
    }
    askForMoreInput();
    return true;
}

// A TLS socket decrypts more of what its connection brought only when a read asks it for more than it holds.
// Once its limited buffer was full, the readers, which take exactly what is there, would never ask, and the rest
// would wait undecrypted until the client sent more (or forever, after its last byte). A peek one byte beyond
// asks.
void HttpRequestStreamReader::askForMoreInput()
{
    auto *socket = qobject_cast<QSslSocket *>(m_device.data());
    if (!socket)
        return;
    // A socket that holds much has more for the reader anyway; the peek copies what it holds.
    const qint64 held = socket->bytesAvailable();
    const qint64 limit = socket->readBufferSize();
    if (held >= kAskForMoreBelow || (limit > 0 && held >= limit))
        return;
    QByteArray probe(held + 1, Qt::Uninitialized);
    socket->peek(probe.data(), probe.size());
}

void HttpRequestStreamReader::advance()
{
    while (m_reader && m_reader->isDone()) {
        switch (m_reader->kind()) {
        case HttpContentAbstractReader::RequestLine: {
            auto *line = static_cast<HttpContentRequestLineReader *>(m_reader.get());
            m_request->setMethod(line->method());
            m_request->setTarget(line->target());
            m_request->setProtocolVersion(line->protocolVersion());
            m_reader = std::make_unique<HttpContentHeadersReader>();
            if (!readCurrent())
                return;
            break;
        }
        case HttpContentAbstractReader::Headers: {
            m_request->setHeaders(static_cast<HttpContentHeadersReader *>(m_reader.get())->headers());
            m_reader.reset();
            if (!checkHead() || !startBody())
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

bool HttpRequestStreamReader::checkHead()
{
    if (!m_headChecker)
        return true;
    setPhase(HeadCheck);
    holdInput(true);
    const quint64 ticket = ++m_headTicket;
    m_syncVerdict.reset();
    m_checkingHead = true;
    QPointer<HttpRequestStreamReader> self(this);
    m_headChecker(m_request, [self, ticket](const HttpRequestHeadVerdict &verdict) {
        if (!self || self->m_headTicket != ticket || self->m_phase != HeadCheck)
            return;
        if (self->m_checkingHead)
            self->m_syncVerdict = verdict;
        else
            self->onHeadVerdict(verdict);
    });
    if (!self)
        return false;
    m_checkingHead = false;
    if (!m_syncVerdict)
        return false;
    const HttpRequestHeadVerdict verdict = *m_syncVerdict;
    m_syncVerdict.reset();
    return applyVerdict(verdict);
}

void HttpRequestStreamReader::onHeadVerdict(const HttpRequestHeadVerdict &verdict)
{
    if (applyVerdict(verdict) && startBody())
        advance();
}

bool HttpRequestStreamReader::applyVerdict(const HttpRequestHeadVerdict &verdict)
{
    if (!verdict.isAccepted()) {
        // The layer above refused it; nothing about the input is wrong.
        HttpRequestImpl *request = m_request;
        m_refusalAnswer = verdict.answer();
        stop();
        emit requestRefused(request, verdict.refusalStatus().value());
        return false;
    }
    if (verdict.maxBodySize() >= 0)
        m_bodyLimit = qMin(m_bodyLimit, verdict.maxBodySize());
    m_bodyOwner = verdict.bodyOwner();
    holdInput(false);
    return true;
}

bool HttpRequestStreamReader::startBody()
{
    HttpResponseStatusCode status = 400;
    m_reader = createBodyReader(&status);
    if (!m_reader) {
        if (status.value() == 503) {
            // Refused for want of room (claimHeldBody), not for its input.
            HttpRequestImpl *request = m_request;
            if (m_device)
                m_device->skip(m_device->bytesAvailable());
            stop();
            emit requestRefused(request, status.value());
            return false;
        }
        fail(status);
        return false;
    }
    setPhase(Body);
    if (!readCurrent())
        return false;
    QPointer<HttpRequestStreamReader> self(this);
    emit httpRequestReady(m_request);
    return self && m_reader;
}

std::unique_ptr<HttpContentAbstractReader> HttpRequestStreamReader::createBodyReader(HttpResponseStatusCode *status)
{
    const HttpHeaders headers = m_request->headers();
    // The kit reads bodies of declared length, multipart ones too; no transfer coding.
    if (headers.hasHeader(QStringLiteral("Transfer-Encoding"))) {
        *status = 501;
        return nullptr;
    }
    const HttpRequestMethod method = m_request->method();
    const bool takesBody = method == HttpRequestMethod::Post || method == HttpRequestMethod::Put
                           || method == HttpRequestMethod::Delete || method == HttpRequestMethod::Patch;
    const bool multipart = takesBody && headers.isMultipartFormData();
    const QByteArray boundary = multipart ? headers.multipartBoundaryParameter() : QByteArray();
    if (multipart && boundary.isEmpty()) {
        *status = 400;
        return nullptr;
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
        if (multipart || (takesBody && !headers.contentType().isEmpty())) {
            *status = 411;
            return nullptr;
        }
        length = 0;
    }
    // Refused on the length alone, before a byte of the body is read.
    if (length > m_bodyLimit) {
        *status = 413;
        return nullptr;
    }
    m_expectedBodySize = length;
    if (multipart) {
        if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data()))
            socket->setReadBufferSize(kMultipartSocketBufferSize);
        auto *body = new HttpRequestMultipartRawBody(boundary);
        m_request->setBody(body);
        return std::make_unique<HttpContentMultipartFormBodyReader>(body, length, m_limits.maxMultipartParts);
    }
    ByteBudget::Claim claim;
    if (!claimHeldBody(length, &claim, status))
        return nullptr;
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data()); socket && length > kBodySocketBufferSize)
        socket->setReadBufferSize(kBodySocketBufferSize);
    // A declared body is framed by its length whatever the method, so its bytes are never read as a request.
    auto *body = new HttpRequestRawBody(length);
    body->keepClaim(std::move(claim));
    m_request->setBody(body);
    return std::make_unique<HttpContentDefinedSizeBodyReader>(body);
}

bool HttpRequestStreamReader::claimHeldBody(qint64 length, ByteBudget::Claim *claim, HttpResponseStatusCode *status)
{
    ByteBudget *budget = m_limits.heldBodies;
    if (!budget || length <= 0)
        return true;
    const auto *socket = qobject_cast<const QAbstractSocket *>(m_device.data());
    const QString peer = socket ? socket->peerAddress().toString() : QString();
    const QByteArray owner = m_bodyOwner.isEmpty() ? peer.toUtf8() : m_bodyOwner;
    *claim = budget->tryClaim(owner, length);
    if (!claim->isEmpty())
        return true;
    // A body larger than any owner may hold would never fit; one that does not fit now may, once the owner's other
    // bodies (or everybody's) are let go.
    if (length > budget->ownerLimit() || length > budget->limit()) {
        *status = 413;
        return false;
    }
    *status = 503;
    m_refusalAnswer = [](HttpResponse *response) {
        response->headers().setHeader(QStringLiteral("Retry-After"),
                                      QString::number(HttpServer::kHeldBodiesRetryAfterSeconds));
    };
    if (PeerLogLimiter::instance().admit(peer, "held bodies"))
        qWarning() << "A web body of" << length << "bytes is refused for now: its owner" << owner << "holds"
                   << budget->heldBy(owner) << "bytes of bodies, and all hold" << budget->held() << "; peer:" << peer;
    return false;
}

} // namespace http_server_core_impl
