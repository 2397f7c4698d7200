#include "web_socket/web_socket_stream.h"

#include "web_socket/web_socket_frames.h"

#include "socket_thread_links.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDebug>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <atomic>

namespace http_request_processor_impl {

namespace {

std::atomic<int> g_liveWebSocketStreams{0};
std::atomic<int> g_idlePingIntervalMsec{WebSocketStream::IdlePingIntervalMsec};

constexpr qint64 kReadBufferSize = 64 * 1024;

const QEvent::Type kWebSocketStreamTakeOverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kWebSocketStreamCloseEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WebSocketStreamCloseEvent : public QEvent
{
public:
    WebSocketStreamCloseEvent(QWebSocketProtocol::CloseCode code, const QString &reason)
        : QEvent(kWebSocketStreamCloseEvent)
        , m_code(code)
        , m_reason(reason)
    {
    }

    const QWebSocketProtocol::CloseCode m_code;
    const QString m_reason;
};

} // namespace

WebSocketStream::WebSocketStream(QWebSocket *socket, QTcpSocket *stream)
    : m_socket(socket)
    , m_stream(stream)
    , m_marks(TcpConnection::outputMarks())
    , m_output(std::make_unique<SocketOutputQueue>(stream, &webSocketFrameEnd))
    , m_stalledOutputTimer(new QTimer(this))
    , m_idlePingTimer(new QTimer(this))
    , m_idlePingIntervalMsec(g_idlePingIntervalMsec.load())
{
    // The upgraded socket does not own the stream it came from: both go with this object, so that the hand-over
    // moves them together. The socket is deleted first, as it still writes its going-away close to the stream.
    m_socket->setParent(this);
    m_stream->setParent(this);
    m_socket->setOutgoingFrameSize(kWebSocketOutgoingFrameSize);
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketStream::disconnected);
    // The client's bytes are ours to read from here on (the class comment says why); the QWebSocket keeps the
    // stream's other signals, by which it learns of the socket's end.
    disconnect(m_stream, &QIODevice::readyRead, m_socket, nullptr);
    connect(m_stream, &QIODevice::readyRead, this, &WebSocketStream::readInput);
    // A client that floods while its thread is busy waits in the system's buffers, not in ours.
    m_stream->setReadBufferSize(kReadBufferSize);
    connect(m_stream, &QIODevice::bytesWritten, this, &WebSocketStream::onOutputWritten);
    if (auto *sslStream = qobject_cast<QSslSocket *>(stream))
        connect(sslStream, &QSslSocket::encryptedBytesWritten, this, &WebSocketStream::onOutputWritten);
    m_stalledOutputTimer->setSingleShot(true);
    connect(m_stalledOutputTimer, &QTimer::timeout, this, &WebSocketStream::onStalledOutput);
    m_idlePingTimer->setSingleShot(true);
    connect(m_idlePingTimer, &QTimer::timeout, this, &WebSocketStream::onIdlePingTimer);
    // The budget asks from any thread.
    m_output->joinBudget(m_marks.resumeBytes, [this] {
        QMetaObject::invokeMethod(this, &WebSocketStream::onOutputBudgetPause, Qt::QueuedConnection);
    });
    ++g_liveWebSocketStreams;
}

WebSocketStream::~WebSocketStream()
{
    TsanAnnotations::acquire(this); // its connection let go of it before asking for the deletion
    // Before its socket goes with the children.
    m_output.reset();
    --g_liveWebSocketStreams;
}

int WebSocketStream::liveCount()
{
    return g_liveWebSocketStreams.load();
}

void WebSocketStream::setIdlePingInterval(int msec)
{
    g_idlePingIntervalMsec.store(msec);
}

void WebSocketStream::moveToWorkerThread(QThread *thread)
{
    auto *takeOver = new QEvent(kWebSocketStreamTakeOverEvent);
    TsanAnnotations::release(takeOver);
    TsanAnnotations::release(this);
    // Posted before the move, the take-over travels with the stream's other posted events and ahead of those of its
    // children: moveToThread moves an object's events before its children's, among them the re-enabling of the
    // sockets' notifiers. So the thread reads no byte of the sockets before the take-over has run.
    QCoreApplication::postEvent(this, takeOver);
    // The WebSocket server's base class watches the socket it upgraded (its end would have the main thread delete
    // it) and so may anything else of the main thread that met the socket before: all of it stays behind.
    SocketThreadLinks::cutBeforeHandOver(this);
    moveToThread(thread);
}

void WebSocketStream::closeLater(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    auto *event = new WebSocketStreamCloseEvent(code, reason);
    TsanAnnotations::release(event); // read and deleted on the stream's thread
    QCoreApplication::postEvent(this, event);
}

void WebSocketStream::dispose()
{
    TsanAnnotations::release(this);
    deleteLater();
}

bool WebSocketStream::event(QEvent *event)
{
    // The events of ours were made on the main thread, which let go of each before posting it: even its type is
    // read only after taking it over. (For Qt's own events this orders nothing and costs nothing.)
    TsanAnnotations::acquire(event);
    if (event->type() == kWebSocketStreamTakeOverEvent) {
        takeOver();
        return true;
    }
    if (event->type() == kWebSocketStreamCloseEvent) {
        const auto *request = static_cast<const WebSocketStreamCloseEvent *>(event);
        close(request->m_code, request->m_reason);
        return true;
    }
    return QObject::event(event);
}

void WebSocketStream::takeOver()
{
    TsanAnnotations::acquire(this); // everything the main thread did with the stream and its sockets
    // A client that left before the hand-over would otherwise never be reported.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        emit disconnected();
        return;
    }
    // Frames that came before the hand-over wait in the socket; its notifiers are enabled only after this.
    readInput();
    // The timer is the thread's from here on.
    m_sinceOutput.start();
    m_idlePingTimer->start(m_idlePingIntervalMsec);
}

void WebSocketStream::readInput()
{
    // A small buffer of the thread's stack: the stream keeps no copy of what it reads.
    char buffer[16 * 1024];
    while (!m_stream.isNull() && m_stream->bytesAvailable() > 0) {
        const qint64 size = m_stream->read(buffer, sizeof(buffer));
        if (size <= 0)
            return;
        // Once the input has ended, what still comes is dropped: left unread, it would make the system answer with
        // a reset, which can destroy the close frame on its way to the client.
        qsizetype taken = 0;
        while (taken < size && !m_input.hasEnded()) {
            WebSocketInput::Outcome outcome;
            taken += m_input.read(buffer + taken, size - taken, &outcome);
            onInput(outcome);
        }
    }
}

void WebSocketStream::onInput(const WebSocketInput::Outcome &outcome)
{
    switch (outcome.kind) {
    case WebSocketInput::Outcome::None:
        return;
    case WebSocketInput::Outcome::Ping:
        m_owedPong = outcome.payload;
        m_isPongOwed = true;
        writeOwedPong();
        return;
    case WebSocketInput::Outcome::Close:
        // The client's answer to our close, or its own close, which is answered with its code. Either way the
        // closing handshake is complete and the server ends the connection: what is still queued is not waited for.
        m_output->clear();
        if (m_closeAfterOutput) {
            m_closeAfterOutput.reset();
            m_isClosing = false;
        }
        close(outcome.code, QString());
        if (!m_stream.isNull())
            m_stream->disconnectFromHost();
        return;
    case WebSocketInput::Outcome::Fail:
        qInfo() << "Closing a WebSocket whose client sent a frame it may not:" << outcome.reason << "code"
                << int(outcome.code);
        // Written here rather than by the QWebSocket, which would end the connection at once: with the client's
        // bytes still coming, the system would answer with a reset that can destroy the close on its way.
        m_isClosing = true;
        m_closeAfterOutput.reset();
        // What is still queued for the client would follow its close: it goes.
        m_output->clear();
        if (!m_stream.isNull())
            m_stream->write(webSocketCloseFrame(outcome.code, outcome.reason));
        // Its answer is not read any more; a client that goes on sending is cut off after a while.
        QTimer::singleShot(FailedCloseLingerMsec, this, [this] {
            if (!m_stream.isNull())
                m_stream->abort();
        });
        return;
    }
}

void WebSocketStream::writeOwedPong()
{
    if (!m_isPongOwed || m_isClosing || m_stream.isNull() || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_output->pendingBytes() > 0)
        return;
    m_isPongOwed = false;
    m_stream->write(webSocketPongFrame(m_owedPong));
    m_owedPong.clear();
}

void WebSocketStream::onIdlePingTimer()
{
    if (m_isClosing || m_stream.isNull() || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 idle = m_sinceOutput.elapsed();
    // A stream that carried a message meanwhile is not idle: it is pinged once the interval has passed since.
    if (idle < m_idlePingIntervalMsec) {
        m_idlePingTimer->start(int(m_idlePingIntervalMsec - idle));
        return;
    }
    // Output the browser has not taken yet is no silence (and the stall time ends a stream that keeps it): a ping
    // would have to wait behind it anyway.
    if (m_output->pendingBytes() > 0) {
        m_idlePingTimer->start(m_idlePingIntervalMsec);
        return;
    }
    m_stream->write(webSocketPingFrame());
    m_sinceOutput.start();
    m_idlePingTimer->start(m_idlePingIntervalMsec);
}

void WebSocketStream::writeMessages(const QList<QByteArray> &messages)
{
    if (m_isClosing || m_socket->state() != QAbstractSocket::ConnectedState || m_stream.isNull())
        return;
    m_sinceOutput.start();
    // Whole frames go to the stream between the socket's own frames (it writes each of its frames at once, on
    // this thread); the queue shares each message's bytes until they go in.
    for (const QByteArray &message : messages)
        m_output->append(message);
    const qint64 pending = m_output->pendingBytes();
    if (pending > m_marks.cutBytes) {
        qWarning() << "A WebSocket stream holds" << pending << "bytes of output its browser does not take; closing";
        m_output->clear();
        m_stream->abort();
        return;
    }
    if (pending > m_marks.pauseBytes && !m_stalledOutputTimer->isActive())
        m_stalledOutputTimer->start(m_marks.stalledMsec);
    onOutputWritten();
}

void WebSocketStream::onOutputWritten()
{
    if (m_stream.isNull() || !m_output || m_output->feed() < 0)
        return;
    // A socket that took the frame at once gets the next one on a later turn, after the thread's other events.
    if (!m_isFeedPosted && m_output->canTakeMore()) {
        m_isFeedPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_isFeedPosted = false;
                onOutputWritten();
            },
            Qt::QueuedConnection);
    }
    if (m_output->pendingBytes() <= stallMark())
        m_stalledOutputTimer->stop();
    if (m_output->pendingBytes() <= m_marks.resumeBytes)
        m_isPausedForBudget = false;
    if (m_output->isEmpty() && m_closeAfterOutput) {
        const auto [code, reason] = *std::exchange(m_closeAfterOutput, std::nullopt);
        m_socket->close(code, reason);
    }
    writeOwedPong();
}

qint64 WebSocketStream::stallMark() const
{
    return m_isPausedForBudget ? m_marks.resumeBytes : m_marks.pauseBytes;
}

void WebSocketStream::onOutputBudgetPause()
{
    // The stream reads nothing that would ask for more: the pause is its stall time, down to the resume mark.
    if (m_stream.isNull() || m_output->pendingBytes() <= m_marks.resumeBytes)
        return;
    m_isPausedForBudget = true;
    if (!m_stalledOutputTimer->isActive())
        m_stalledOutputTimer->start(m_marks.stalledMsec);
}

void WebSocketStream::onStalledOutput()
{
    if (m_stream.isNull() || m_output->pendingBytes() <= stallMark())
        return;
    qWarning() << "A WebSocket stream's browser has not taken" << m_output->pendingBytes() << "bytes of output for"
               << m_marks.stalledMsec << "ms; closing";
    m_output->clear();
    m_stream->abort();
}

void WebSocketStream::close(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    if (m_isClosing)
        return;
    m_isClosing = true;
    // The close follows every message posted before it; the socket writes its frame at once, so it waits for the
    // queue to have gone into the socket.
    if (!m_output->isEmpty()) {
        m_closeAfterOutput.emplace(code, reason);
        return;
    }
    m_socket->close(code, reason);
}

} // namespace http_request_processor_impl
