#include "server_socket_handler.h"

#include "commit_gate.h"
#include "http_request.h"
#include "http_request_body.h"
#include "http_request_context.h"
#include "http_request_stream_reader.h"
#include "http_response.h"
#include "http_response_stream_writer.h"

#include <QDebug>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace http_server_core_impl {

// A child of its server, so that a connection still open when the server ends (one that drops a refused body, say)
// goes with it.
ServerSocketHandler::ServerSocketHandler(QTcpSocket *socket, HttpServer *server)
    : QObject(server), m_server(server), m_socket(socket)
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::disconnected, m_socket, &QObject::deleteLater);
    connect(m_socket, &QObject::destroyed, this, &QObject::deleteLater);

    m_peer = m_socket->peerAddress().toString();
    if (!server->addPeerConnection(m_peer)) {
        qWarning() << "Too many HTTP connections from" << m_peer << "- connection closed";
        m_socket->abort();
        m_socket->deleteLater();
        return;
    }
    m_peerCounted = true;

    HttpRequestReaderLimits limits;
    limits.maxBodySize = server->maxRequestBodySize();
    limits.headTimeoutMsec = server->requestHeadTimeout();
    limits.bodyProgressTimeoutMsec = server->bodyProgressTimeout();
    limits.idleTimeoutMsec = server->keepAliveIdleTimeout();
    limits.bodyRateGraceMsec = server->bodyRateGrace();
    limits.minBodyBytesPerSecond = server->minBodyBytesPerSecond();
    limits.maxMultipartParts = server->maxMultipartParts();
    limits.heldBodies = &HttpServer::heldBodies();
    m_reader = new HttpRequestStreamReader(m_socket, limits, this);
    m_writer = new HttpResponseStreamWriter(m_socket, this);
    QPointer<HttpServer> guardedServer(server);
    m_reader->setHeadChecker([guardedServer](HttpRequest *request, HttpRequestStreamReader::Decide decide) {
        if (guardedServer)
            guardedServer->checkRequestHead(request, std::move(decide));
        else
            decide(HttpRequestHeadVerdict::accept());
    });

    connect(m_reader, &HttpRequestStreamReader::httpRequestReady, this,
            &ServerSocketHandler::onHttpRequestStreamReaderHttpRequestReady);
    connect(m_writer, &HttpResponseStreamWriter::finished, this,
            &ServerSocketHandler::onHttpResponseStreamWriterFinished);
    connect(m_writer, &HttpResponseStreamWriter::error, this, &ServerSocketHandler::onHttpResponseStreamWriterError);
    connect(m_reader, &HttpRequestStreamReader::requestRefused, this,
            &ServerSocketHandler::onHttpRequestStreamReaderRequestRefused);
    connect(m_reader, &HttpRequestStreamReader::timedOut, this,
            &ServerSocketHandler::onHttpRequestStreamReaderTimedOut);
    // A held request is released once the client has taken enough of its answers.
    const auto drained = [this] {
        if (m_nextRequestHeld)
            updateBusy();
    };
    connect(m_socket, &QIODevice::bytesWritten, this, drained);
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket))
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, drained);
}

ServerSocketHandler::~ServerSocketHandler()
{
    if (m_peerCounted && m_server)
        m_server->removePeerConnection(m_peer);
    // A connection that goes with its server (the stop, after the loop has ended) hands the answers already written
    // to it to the system first: a TLS socket encrypts and sends on a later turn of the loop, which does not come,
    // and a request answered at the stop would lose its answer.
    if (!m_socket.isNull() && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
}

void ServerSocketHandler::onHttpRequestStreamReaderHttpRequestReady(HttpRequest *request)
{
    if (m_server && m_server->waitForCompleteBody() && !request->body()->isComplete()) {
        connect(request->body(), &HttpRequestBody::readyRead, this,
                &ServerSocketHandler::onHttpRequestRequestBodyReadyRead, Qt::UniqueConnection);
        return;
    }
    announce(request);
}

void ServerSocketHandler::onHttpRequestRequestBodyReadyRead()
{
    auto *body = qobject_cast<HttpRequestBody *>(sender());
    if (!body)
        return;
    if (auto *request = qobject_cast<HttpRequest *>(body->parent()))
        onHttpRequestStreamReaderHttpRequestReady(request);
}

void ServerSocketHandler::announce(HttpRequest *request)
{
    if (!m_server)
        return;
    HttpRequestContext *ctx = m_server->createHttpRequestContext(request);
    ctx->setParent(this);
    m_pending.append(Pending{ctx, false, false});
    updateBusy();
    connect(ctx, &HttpRequestContext::responseReady, this, &ServerSocketHandler::onHttpRequestContextResponseReady);
    emit httpRequest(ctx);
}

void ServerSocketHandler::onHttpRequestContextResponseReady()
{
    auto *ctx = qobject_cast<HttpRequestContext *>(sender());
    if (!CommitGate::isHolding()) {
        markReady(ctx);
        return;
    }
    // An answer made while the application's writes are not yet committed is written once they are; when they
    // are rolled back instead, the server may turn it into a failure first.
    const QPointer<ServerSocketHandler> self(this);
    const QPointer<HttpRequestContext> context(ctx);
    CommitGate::afterCommit(
        [self, context] {
            if (self && context)
                self->markReady(context);
        },
        [self, context] {
            if (!self || !context)
                return;
            if (self->m_server)
                self->m_server->failDiscardedResponse(context->request(), context->response());
            self->markReady(context);
        });
}

void ServerSocketHandler::markReady(HttpRequestContext *ctx)
{
    for (Pending &pending : m_pending) {
        if (pending.ctx == ctx) {
            pending.ready = true;
            break;
        }
    }
    updateBusy();
    writeNext();
}

void ServerSocketHandler::writeNext()
{
    // A connection whose socket has gone writes nothing more; its handler goes on the next turn.
    if (m_socket.isNull() || m_writer->isWriting())
        return;
    while (!m_pending.isEmpty() && !m_pending.first().ctx)
        m_pending.removeFirst();
    if (m_pending.isEmpty() || !m_pending.first().ready)
        return;
    const Pending &next = m_pending.first();
    if (!m_writer->writeResponse(next.ctx, !next.refusal)) {
        qCritical() << "HttpResponseStreamWriter error occured.";
        closeSocket();
    }
}

void ServerSocketHandler::onHttpResponseStreamWriterFinished(bool keepAliveConnection)
{
    const bool wasRefusal = !m_pending.isEmpty() && m_pending.first().refusal;
    if (!m_pending.isEmpty())
        m_pending.removeFirst();
    updateBusy();
    if (m_socket.isNull())
        return;
    if (!keepAliveConnection) {
        if (wasRefusal)
            closeAfterUnreadInput();
        else
            QTimer::singleShot(0, m_socket, [socket = m_socket.data()] { socket->close(); });
        return;
    }
    writeNext();
}

// A refused request's body may still be on its way, and closing a connection with unread input makes the system
// reset it, which can take the answer from the client before it has read it. So the rest of the input is read and
// dropped until the client closes, goes quiet for a moment, or a few seconds have passed; then the connection
// closes.
void ServerSocketHandler::closeAfterUnreadInput()
{
    static constexpr int kQuietMsec = 300;
    static constexpr int kLongestMsec = 5000;
    // What is dropped passes through a small buffer: a client that keeps sending at full speed costs no more
    // memory than one that sends nothing.
    static constexpr qint64 kDropBufferSize = 16384;
    m_socket->setReadBufferSize(kDropBufferSize);
    auto *quiet = new QTimer(m_socket);
    quiet->setSingleShot(true);
    const auto drop = [socket = m_socket.data(), quiet] {
        // A read for more than the socket holds is what makes a TLS socket decrypt the next piece (and a plain one
        // watch for input again once its full buffer had stopped it).
        char sink[kDropBufferSize];
        while (socket->read(sink, sizeof sink) > 0) {
        }
        quiet->start(kQuietMsec);
    };
    connect(m_socket, &QIODevice::readyRead, quiet, drop);
    connect(quiet, &QTimer::timeout, m_socket, [socket = m_socket.data()] { socket->close(); });
    QTimer::singleShot(kLongestMsec, m_socket, [socket = m_socket.data()] { socket->close(); });
    drop();
}

void ServerSocketHandler::onHttpRequestStreamReaderRequestRefused(HttpRequest *request, int status)
{
    const HttpRequestHeadVerdict::Answer answer = m_reader->takeRefusalAnswer();
    // A request whose body failed was announced already when the server does not wait for complete bodies: the
    // application answers it, and the connection just ends.
    if (!m_server || (request->body() && !m_server->waitForCompleteBody())) {
        closeSocket();
        return;
    }
    // The kit's own context: the web layer's would expect a request it has accepted.
    auto *ctx = new HttpRequestContext(m_server, request);
    ctx->setParent(this);
    ctx->response()->setStatusCode(status);
    if (answer)
        answer(ctx->response());
    else
        m_server->describeRefusal(request, ctx->response());
    m_pending.append(Pending{ctx, true, true});
    updateBusy();
    writeNext();
}

void ServerSocketHandler::onHttpResponseStreamWriterError()
{
    qCritical() << "HttpResponseStreamWriter error occured.";
    closeSocket();
}

void ServerSocketHandler::onHttpRequestStreamReaderTimedOut()
{
    // A kept-alive connection that sends no further request is closed as a matter of course; only a request left
    // unfinished is worth a warning.
    if (m_reader->phase() == HttpRequestStreamReader::Idle)
        qDebug() << "Idle HTTP connection from" << m_peer << "closed";
    else
        qWarning() << "HTTP connection from" << m_peer << "timed out";
    closeSocket();
}

void ServerSocketHandler::closeSocket()
{
    if (!m_socket.isNull())
        m_socket->close();
}

void ServerSocketHandler::updateBusy()
{
    m_reader->setConnectionBusy(!m_pending.isEmpty());
    if (!m_server)
        return;
    const bool full = m_pending.size() >= m_server->maxRequestsAhead();
    const qint64 queued = queuedAnswerBytes();
    m_nextRequestHeld = full
                        || queued > (m_nextRequestHeld ? m_server->answerBacklogResumeBytes()
                                                        : m_server->answerBacklogPauseBytes());
    m_reader->setNextRequestHeld(m_nextRequestHeld);
}

qint64 ServerSocketHandler::queuedAnswerBytes() const
{
    qint64 bytes = m_writer->pendingBytes();
    for (const Pending &pending : m_pending) {
        if (!pending.ready || !pending.ctx)
            continue;
        if (const QIODevice *body = pending.ctx->response()->messageBody())
            bytes += body->bytesAvailable();
    }
    return bytes;
}

} // namespace http_server_core_impl
