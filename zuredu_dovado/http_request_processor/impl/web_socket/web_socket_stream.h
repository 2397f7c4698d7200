#pragma once

// The socket side of one authenticated WebSocket: its QWebSocket and the (TLS) socket it was upgraded from, on a
// socket worker thread. With a thousand browsers in a room, writing a posted message into every stream's TLS socket
// (its encryption and queued flush) and polling every stream's socket were most of what the main thread still spent
// on the message; here the worker threads do it.
//
// One thread at a time uses the stream and its sockets: the main thread until moveToWorkerThread, then only the
// worker thread. The main thread's WebSocketConnection reaches it by events posted to that thread (closeLater, the
// batches of webSocketStreamBatches), which the thread runs in the order they were posted: a stream receives its
// messages in the order of the events they were built for, and a close after every message posted before it. The
// stream's own frames (pongs, closes) are written on the same thread between two of our messages, never inside one.
//
// The client's frames are read here, not by the QWebSocket (which would hold a client's message whole, however
// long, and queue a pong for every ping): WebSocketInput takes them as they come, and the stream answers a ping
// with one pong at a time, a ping that comes while its pong is still owed replacing it. The QWebSocket writes the
// closes the server starts and reports the end of the socket; the close of a client that broke a bound or the
// protocol is written here (onInput says why).
//
// A stream that has carried nothing for IdlePingIntervalMsec gets a ping control frame, which browsers answer with a
// pong (RFC 6455): a reverse proxy in front of the server ends a connection that stays silent for its read time-out
// (nginx: 60 s by default), and the page would then read its events again from the start of the minute.
//
// Its messages wait in a queue that feeds the TLS socket a frame at a time as it drains, with the framed protocol's
// marks: above the pause mark for the stall time, or above the cut at all, and the stream is closed. The queue
// counts in the process's output budget, which may pause the stream (it reads nothing the budget could spare, so
// the pause starts its stall time). A message's bytes are shared by a user's streams and counted by each.
//
// It is deleted by a deferred deletion that its connection posts after the last batch it was part of.

#include "socket_output_queue.h"
#include "tcp_connection.h"
#include "web_socket/web_socket_input.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocketProtocol>

#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;
class QThread;
class QTimer;
class QWebSocket;

namespace http_request_processor_impl {

class WebSocketStream : public QObject
{
    Q_OBJECT

public:
    // How long the server still drops what a client sends after closing its stream for a broken frame or a bound,
    // before it cuts the connection: time for the close frame to reach a client that is still writing.
    static constexpr int FailedCloseLingerMsec = 2000;
    // How long a stream may carry nothing before the server pings it.
    static constexpr int IdlePingIntervalMsec = 30000;

    // Main thread: the stream adopts the upgraded socket and the stream it came from, which carries its frames.
    WebSocketStream(QWebSocket *socket, QTcpSocket *stream);
    ~WebSocketStream() override;

    // Main thread, once: hands the stream with its sockets over to the thread; the main thread uses it no more.
    void moveToWorkerThread(QThread *thread);

    // From the main thread after the hand-over: closes the socket on its thread, after the messages posted before.
    void closeLater(QWebSocketProtocol::CloseCode code, const QString &reason);
    // From the main thread after the hand-over, once and last: the stream is deleted on its thread after the
    // batches posted before (a QWebSocket still open says it is going away).
    void dispose();

    // On the stream's thread: writes each message (the frames of one text message, webSocketTextFrames) while the
    // socket is open and not closing; a stream that closed meanwhile skips them.
    void writeMessages(const QList<QByteArray> &messages);

    // The number of streams alive in the process, for tests that wait for their deletion on the worker threads.
    static int liveCount();
    // The idle time after which a stream is pinged, for streams that start afterwards (tests that cannot wait
    // half a minute); IdlePingIntervalMsec unless set.
    static void setIdlePingInterval(int msec);

    bool event(QEvent *event) override;

signals:
    // Emitted on the stream's thread when its socket has closed.
    void disconnected();

private:
    // The first thing the worker thread runs for the stream, before its sockets' notifiers are enabled there.
    void takeOver();
    void close(QWebSocketProtocol::CloseCode code, const QString &reason);
    void readInput();
    void onInput(const WebSocketInput::Outcome &outcome);
    // Writes the owed pong once nothing is queued ahead of it: the one before it has left.
    void writeOwedPong();
    // Pings the stream when it has carried nothing for the idle interval; otherwise waits for the rest of it.
    void onIdlePingTimer();
    // Feeds the socket and holds the queued output to the marks.
    void onOutputWritten();
    void onStalledOutput();
    void onOutputBudgetPause();
    // Output above it for the stall time closes the stream: the pause mark, or the resume mark once the budget
    // has paused the stream.
    qint64 stallMark() const;

    QWebSocket *m_socket;
    QPointer<QTcpSocket> m_stream;
    const TcpConnection::OutputMarks m_marks;
    std::unique_ptr<SocketOutputQueue> m_output;
    QTimer *m_stalledOutputTimer;
    QTimer *m_idlePingTimer;
    int m_idlePingIntervalMsec;
    // Since the last message or ping went to the client.
    QElapsedTimer m_sinceOutput;
    bool m_isPausedForBudget = false;
    bool m_isFeedPosted = false;
    WebSocketInput m_input;
    QByteArray m_owedPong;
    bool m_isPongOwed = false;
    // A close the server asked for while messages posted before it were still queued: written once they are in.
    std::optional<std::pair<QWebSocketProtocol::CloseCode, QString>> m_closeAfterOutput;
    bool m_isClosing = false;
};

} // namespace http_request_processor_impl
