/*
 * Sends one response over a socket, driven by the socket's own signals. writeResponse() picks a
 * body reader, lets it settle the status and length headers, composes the head and makes the first
 * write; from then on each progress signal calls write() for one more step. A failure at the start
 * is told by the return value, a later one by error(). Once all is handed over and the socket
 * holds nothing more, the state is cleared and finished() is emitted.
 */
#include "http_response_stream_writer.h"

#include "http_request.h"
#include "http_request_context.h"
#include "http_request_impl.h"
#include "http_response.h"
#include "http_response_readers.h"

#include <QSslSocket>

namespace http_server_core_impl {

HttpResponseStreamWriter::HttpResponseStreamWriter(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket)
{
}

void HttpResponseStreamWriter::reset()
{
    if (m_ctx)
        m_ctx->deleteLater();
    // The producers are the writer's own and never on the stack when it resets.
    delete m_headReader;
    delete m_bodyReader;
    m_ctx = nullptr;
    m_headReader = nullptr;
    m_bodyReader = nullptr;
    m_headOnly = false;
    m_keepAlive = false;
    // Only this writer's connections go. Left in place, they would add up with those of the next
    // response, and onBytesWritten() would run several times for one signal.
    if (m_socket)
        m_socket->disconnect(this);
}

qint64 HttpResponseStreamWriter::pendingBytes() const
{
    if (!m_socket)
        return 0;
    qint64 pending = m_socket->bytesToWrite();
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket.data()); ssl && ssl->isEncrypted())
        pending += ssl->encryptedBytesToWrite();
    return pending;
}

bool HttpResponseStreamWriter::writeResponse(HttpRequestContext *ctx, bool connectionMayStay)
{
    if (!m_socket)
        return false;
    reset();
    // A plain QSslSocket reports its progress through bytesWritten only, an encrypted one through both signals;
    // writing is paced by whichever arrives.
    connect(m_socket, &QIODevice::bytesWritten, this, &HttpResponseStreamWriter::onBytesWritten);
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket.data()))
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &HttpResponseStreamWriter::onBytesWritten);
    m_ctx = ctx;
    ctx->setParent(this);

    HttpResponse *response = ctx->response();
    HttpHeaders &headers = response->headers();
    // Whatever the application set here gives way to what the body reader works out from the real
    // body; a stale length would make the client misjudge where the response ends.
    for (const char *name : {"Content-Length", "Accept-Ranges", "Transfer-Encoding", "Content-Range"})
        headers.removeHeader(QLatin1String(name));

    QIODevice *body = response->messageBody();
    if (!body || !body->isOpen())
        m_bodyReader = new HttpResponseEmptyBodyReader(this);
    else if (HttpResponseRangeBodyReader::rangeApplies(ctx))
        m_bodyReader = new HttpResponseRangeBodyReader(this);
    else
        m_bodyReader = new HttpResponseContentBodyReader(this);
    // This may change the status to 206 or 416 as well as the headers, so it comes before the head
    // is composed.
    if (!m_bodyReader->init(ctx))
        return false;

    // The Connection header says what really happens to the connection.
    const auto *request = qobject_cast<const HttpRequestImpl *>(ctx->request());
    const bool clientKeepsAlive = request ? request->clientKeepsAlive() : false;
    m_keepAlive = connectionMayStay && clientKeepsAlive
                  && !connectionHasOption(headers.connection(), QLatin1String("close"));
    headers.setHeader(QStringLiteral("Connection"), m_keepAlive ? QStringLiteral("keep-alive") : QStringLiteral("close"));
    // A HEAD request gets the head of the response it would have had.
    m_headOnly = ctx->request()->method() == HttpRequestMethod::Head;

    m_headReader = new HttpResponseHeadersReader(this);
    if (!m_headReader->compose(ctx))
        return false;
    return write() != -1;
}

qint64 HttpResponseStreamWriter::write()
{
    if (!m_socket || !m_headReader || !m_bodyReader)
        return -1;
    qint64 count = 0;
    if (!m_headReader->atEnd()) {
        const qint64 written = m_headReader->writeTo(m_socket, kMaxHeadStep);
        if (written < 0)
            return -1;
        count += written;
        if (!m_headReader->atEnd())
            return count;
    }
    // Returning without a body step is no failure, as the next progress signal tries again. A step
    // of at most 16384 bytes on top of at most 8191 waiting keeps the socket's backlog within
    // 24575.
    if (m_headOnly || m_bodyReader->atEnd() || pendingBytes() > kMaxPendingBytes)
        return count;
    const qint64 written = m_bodyReader->writeTo(m_socket, kMaxBodyStep);
    if (written < 0)
        return -1;
    return count + written;
}

void HttpResponseStreamWriter::onBytesWritten(qint64 bytes)
{
    if (!m_ctx)
        return;
    if (bytes < 0) {
        emit error();
        return;
    }
    const qint64 written = write();
    if (written < 0) {
        emit error();
        return;
    }
    // Bytes written just now bring a signal of their own, and the end is left to that one.
    if (!m_headReader->atEnd() || (!m_headOnly && !m_bodyReader->atEnd()) || pendingBytes() > 0 || written > 0)
        return;
    // reset() clears the flag, hence the copy. It runs before the signal so that a slot on
    // finished() finds the writer free and can start the next response at once.
    const bool keepAlive = m_keepAlive;
    reset();
    emit finished(keepAlive);
}

} // namespace http_server_core_impl
