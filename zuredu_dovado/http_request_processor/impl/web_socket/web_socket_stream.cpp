#include "web_socket/web_socket_stream.h"

#include "web_socket/web_socket_frames.h"

#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <atomic>

namespace http_request_processor_impl {

namespace {

std::atomic<int> g_liveWebSocketStreams{0};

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
    connect(m_stream, &QIODevice::bytesWritten, this, &WebSocketStream::writeOwedPong);
    if (auto *encrypted = qobject_cast<QSslSocket *>(m_stream.data()))
        connect(encrypted, &QSslSocket::encryptedBytesWritten, this, &WebSocketStream::writeOwedPong);
    ++g_liveWebSocketStreams;
}

WebSocketStream::~WebSocketStream()
{
    TsanAnnotations::acquire(this); // its connection let go of it before asking for the deletion
    --g_liveWebSocketStreams;
}

int WebSocketStream::liveCount()
{
    return g_liveWebSocketStreams.load();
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
        // closing handshake is complete and the server ends the connection.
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
    if (queuedOutput() > 0)
        return;
    m_isPongOwed = false;
    m_stream->write(webSocketPongFrame(m_owedPong));
    m_owedPong.clear();
}

qint64 WebSocketStream::queuedOutput() const
{
    const auto *encrypted = qobject_cast<const QSslSocket *>(m_stream.data());
    return m_stream->bytesToWrite() + (encrypted != nullptr ? encrypted->encryptedBytesToWrite() : 0);
}

void WebSocketStream::writeMessages(const QList<QByteArray> &messages)
{
    if (m_isClosing || m_socket->state() != QAbstractSocket::ConnectedState || m_stream.isNull())
        return;
    // Whole messages go to the stream between the socket's own frames (it writes each of its frames at once, on
    // this thread): the stream shares each message's bytes instead of copying them.
    for (const QByteArray &message : messages)
        m_stream->write(message);
}

void WebSocketStream::close(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    if (m_isClosing)
        return;
    m_isClosing = true;
    m_socket->close(code, reason);
}

} // namespace http_request_processor_impl
