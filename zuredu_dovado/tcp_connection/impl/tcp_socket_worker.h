#pragma once

#include "data_frame_buffer.h"
#include "socket_output_queue.h"
#include "socket_traffic_statistics.h"
#include "tsan_annotations.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <deque>

class GreenTimer;
class QThreadPool;
class QTcpSocket;
class SharedOutgoingMessage;

namespace client_server_protocol {
class NetworkMessage;
}

namespace tcp_connection_impl {

// One decoded message on its way from a worker to its connection on the main thread. Posted to the connection
// rather than emitted through a queued signal: a queued emission holds one of Qt's process-wide connection locks,
// and a worker preempted while holding it stopped the main thread, whose every request makes and ends such
// connections, for milliseconds at a time under load.
class NetworkMessageCreatedEvent : public QEvent
{
public:
    explicit NetworkMessageCreatedEvent(QSharedPointer<client_server_protocol::NetworkMessage> message)
        : QEvent(eventType())
        , m_message(std::move(message))
    {
    }
    // Made on the worker's thread, which releases it as it posts it; read and deleted on the main thread, also
    // when Qt drops it undelivered with a connection that has gone.
    ~NetworkMessageCreatedEvent() override { TsanAnnotations::acquire(this); }

    static QEvent::Type eventType();
    const QSharedPointer<client_server_protocol::NetworkMessage> &message() const { return m_message; }

private:
    QSharedPointer<client_server_protocol::NetworkMessage> m_message;
};

// The byte work of one framed-protocol connection, on a socket worker thread: reads and cuts the input into
// frames, decodes them, and hands the messages to the main thread; encodes, frames, buffers and writes the
// outgoing ones; drops the connection of a silent client; counts the traffic. It owns the socket.
//
// Every connection is bounded. Input is read only while the client takes its output: above a mark of queued
// output nothing more is read or decoded, so the main thread builds nothing for a client that does not read,
// and a backlog that stays above the mark too long ends the connection. The mark weighs what the client asked for:
// a camera's snapshots waiting to be replaced and the pictures that go to many are not, and its small answers go
// ahead of those that wait. Only a few decoded messages wait for the
// main thread at a time, and a request answered by a page of messages (up to a frame) waits alone: nothing behind it
// is taken until its answer is queued and weighed against the marks, so a client that asks for pages ahead and does
// not read has one page built and encoded for it, not one for each message in flight. Output is held in the
// process-wide OutputBudget too: when what all connections hold passes it, the connections with the most queued
// output stop being read as if they had passed the pause mark, and are closed as stalled ones unless they take their
// output. The thread takes one frame of a connection a turn, so a connection with many frames waiting does not keep
// its thread from the others', and a connection whose frames are refused as malformed again and again is closed.
// Until the connection has logged in (or bound a session), its frames and inflated arguments are small and it has a
// few minutes to do so; any frame must complete soon after its first byte.
class TcpSocketWorker : public QObject
{
    Q_OBJECT

public:
    // Process-wide bounds, read by each worker when it is made; tests shorten them.
    struct Limits {
        // No byte read for this long ends the connection; while its input waits for its output to be taken, no
        // byte of that output taken for this long.
        qint64 pingTimeoutMsec = 45000;
        // Queued output beyond which the connection is given up at once.
        qint64 outBufferLimit = 41943040;
        // Queued output above which input is no longer read, and below which it is read again.
        qint64 inputPauseOutBytes = 4194304;
        qint64 inputResumeOutBytes = 1048576;
        // How often a client whose output waits is judged by what it has taken: at this pace since its output began
        // to wait, less what its own buffers may hold (TakenBytesMargin), and something since the last look, or the
        // connection is closed. One paused for the process's bound must take its output down to the resume mark in
        // that time.
        qint64 stalledOutputTimeoutMsec = 60000;
        // The least pace at which a client whose output waits still counts as taking it: a slow line does better, a
        // client that has stopped reading takes nothing.
        qint64 steadyPaceBytesPerSecond = 1024;
        // Before the connection has logged in: the largest frame payload, and how far compressed arguments inflate.
        qint32 preLoginMaxPayloadSize = 65536;
        qint32 preLoginMaxInflatedSize = 65536;
        // A connection that has not logged in (or bound a session) this long after it came is closed, whatever it
        // sends: long enough for a self-registration by mail on one connection.
        qint64 loginTimeoutMsec = 300000;
        // A frame whose last byte has not come this long after its first ends the connection.
        qint64 frameCompletionTimeoutMsec = 120000;
    };

    static constexpr qint32 MaxIncomingPayloadSize = 8388608;
    // A frame of a connection that has logged in whose payload, or what its compressed arguments inflate to, is
    // longer than this is decoded on the decoding pool, not on this thread: a list at its cap (10,000 ids, a payload of 80 to 160 KB) takes tens of milliseconds to
    // decode under load, for which every other connection of the thread would wait. An upload's chunk, not
    // compressed, is decoded here at once: its decoding copies its bytes.
    static constexpr qint32 DecodedOnPoolPayloadSize = 16384;
    // The pool of those decodings: its own, so that they never wait behind the long work of the global pool (a
    // picture's decoding takes seconds), with half as many threads as there are processors (at least two), which
    // take the users in turn (PoolTurns). The program starts its threads at its start, at the lower weight of long
    // work, and waits for it at its stop.
    static QThreadPool *decodingPool();
    // How many payloads have been handed to the decoding pool since the process began (for the tests).
    static qint64 payloadsDecodedOnPool();
    // Decoded messages handed to the main thread and not yet handled there; the next frame waits beyond. Before
    // login it waits for each message to be handled: a frame sent right behind a login is read with the limits
    // of a connection that has logged in.
    static constexpr int MaxMessagesInFlight = 4;
    // A connection whose frames are refused as malformed this many times within the window is closed: a client
    // speaks the protocol or it is not one, and decoding a frame may cost what decoding 8 MiB costs.
    static constexpr int MaxRefusedFrames = 3;
    static constexpr qint64 RefusedFramesWindowMsec = 60000;
    // What the socket reads ahead of the worker; the system's buffers hold the rest while input waits.
    static constexpr qint64 SocketReadBufferSize = 262144;
    // Less before login, when a frame carries at most 64 KiB: a newcomer's flood waits in the system's buffers, and a
    // worker's turn decrypts at most this much of it.
    static constexpr qint64 PreLoginSocketReadBufferSize = 16384;
    // What the system may hold of the output that it has not sent yet: two slices keep the line busy between two
    // turns of the worker, and an answer waits behind no more than this of what went before it.
    static constexpr qint64 SystemUnsentBytes = 2 * SocketOutputQueue::SliceSize;
    // What a client's own buffers (its system's and its TLS layer's) may hold of the output it has taken from us and
    // not yet read: a few records, handed on in steps of kilobytes as its system opens its window again, so that
    // what it has taken runs ahead of what it has read by more at one moment than at another. A client is judged by
    // its pace with this much to spare.
    static constexpr qint64 TakenBytesMargin = 32768;

    // Built on the main thread; the worker becomes the socket's parent.
    explicit TcpSocketWorker(QTcpSocket *socket);
    ~TcpSocketWorker() override;

    // Runs on the worker's thread, before anything else there (moveToRandomSocketWorkerThread queues it).
    void initialize();

    // Where each decoded message is posted (a NetworkMessageCreatedEvent): the owning connection, set before the
    // worker moves to its thread; the owner sets none as it goes, after which nothing more is posted to it. The
    // connection is the one receiver of decoded messages, so the worker emits no signal for them.
    void setMessageReceiver(QObject *receiver);

    // Writes the frame of a message, in the form this client takes; reached through the batch receiver of the
    // worker's thread, for a message of this connection alone as for one shared with others. A message still being
    // encoded on the pool is held aside with everything that comes after it for this connection, in order, and
    // nobody waits for it.
    void sendSharedToClient(const QSharedPointer<const SharedOutgoingMessage> &message);
    // Queues the output held aside up to the first message whose frames do not yet exist; reached through the batch
    // receiver of the worker's thread when a message's frames are encoded.
    void takeEncodedOutput();

    // Whether the client takes compressed arguments, as its handshake said; read on the main thread to encode an
    // answer in the one form this connection takes.
    bool isCompressionAllowed() const { return m_isCompressionAllowed.load(std::memory_order_acquire); }

    // Called on the main thread once the connection has logged in or bound a session: the limits of a
    // connection that has not are lifted for the frames read from now on.
    void markLoggedIn() { m_isLoggedIn.store(true, std::memory_order_release); }
    // Called on the main thread with the user the connection is bound to: its long payloads take that user's turn
    // on the pool (PoolTurns) from then on, as his requests do; until then its peer's address.
    void setTurnUser(qint64 userId) { m_turnUser.store(userId, std::memory_order_release); }
    // Queued by the main thread when it has handled a message this worker emitted, behind the answers it sent, so
    // that it runs once they are in this worker's output: a message counts as in flight until its answers count as
    // queued output, and no read in between takes more requests than the output bounds allow.
    Q_INVOKABLE void onMessageHandled();

    void onPingTimeout();

    // Writes the frames gathered in this turn; called by the worker's thread at the end of the turn.
    void writeScheduledFrames();

    // Values below 1 are raised to 1; the resume mark stays at or below the pause mark.
    static void setLimits(const Limits &limits);
    static Limits limits();

    // The workers alive in the process, for tests that wait for the deletion on the worker threads.
    static int liveCount() { return s_liveCount.load(); }

signals:
    void disconnectedFromHost();

private slots:
    void onSocketReadyRead();
    void onSocketDisconnectedFromHost();

private:
    GreenTimer *makeTimer(void (TcpSocketWorker::*slot)());
    void keepSystemOutputShort();
    void startOneShot(qint64 msec, void (TcpSocketWorker::*slot)());
    // Decodes and hands over what the input holds while input is wanted, reading the socket as frames are taken.
    void processInput();
    // Reads and takes the input on a later turn of the thread, once: what arrives meanwhile waits for it.
    void postInputTurn();
    void onInputTurn();
    // Takes the turn's whole frame from m_inBuffer when input is wanted; returns whether it took one. One frame a
    // turn: the thread's other connections take theirs before this one takes its next.
    bool dispatchFrames();
    quint64 currentTurn();
    // Counts a refused frame; closes the connection at the last one the window allows, and then returns false.
    bool noteRefusedFrame();
    // Whether the payload became a message handed to the main thread, or went to the pool to be decoded (false:
    // refused as undecodable).
    bool dispatchPayload(const QByteArray &payload, bool isLoggedIn);
    // Decodes a long payload on the pool; the connection's input waits for it, and onDecodedOnPool hands the message
    // over (or counts the frame refused) on this thread and takes the input again.
    void decodeOnPool(const QByteArray &payload);
    void onDecodedOnPool(client_server_protocol::NetworkMessage *message);
    // Posts a decoded message, already counted in flight, to the main thread.
    void handOver(client_server_protocol::NetworkMessage *message);
    bool isInputPaused();
    void pauseInput();
    // Looks at the output just queued against the connection's marks and the process's bound, and has it written at
    // the end of the turn.
    // Queues a shared message's frame; one with a key replaces a waiting older one of the same key.
    void queueShared(const QSharedPointer<const SharedOutgoingMessage> &message);
    void onOutputQueued();
    void scheduleFlush();
    void flushOutput();
    // Everything sent to the connection and not yet on the wire: the output held aside, our queue and the socket's
    // own buffers (plain and encrypted).
    qint64 pendingOutBytes() const { return m_output.pendingBytes() + m_heldBytes; }
    // What the marks weigh: the pending output less the frames of a key that wait in the queue, of which only the
    // newest stands and which a client that reads at its own pace would otherwise never get below the pause mark.
    qint64 backlogBytes() const { return pendingOutBytes() - m_output.waitingLatestBytes(); }
    // What the marks weigh while the process's bound holds: the backlog less the pictures queued for the client.
    // Those go to many and none of them asked for them; the client's answers go ahead of the ones that wait, so
    // its requests are read and answered while it takes megabytes of them at its own pace. They count in the
    // output limit and the stalled-output time-out as ever, so a client that does not take them is still cut off.
    qint64 askedBytes() const { return backlogBytes() - m_output.bulkBytes(); }
    // Output of ours waits for the client to take it: queued, or held aside.
    bool isOutputWaiting() const { return m_output.queuedBytes() > 0 || !m_heldOutput.empty(); }
    // (Re)starts the stalled-output timer; the client's progress counts from now.
    void restartStalledOutputTimer();
    // How much of its output the client has taken so far: given to the socket and gone from the system's queue.
    qint64 takenBytes() const;
    // Holds the message aside behind the ones there; one of a key takes the place of the held one of its key.
    void holdOutput(const QSharedPointer<const SharedOutgoingMessage> &message);
    // Counts the held message's frame once it exists.
    void countHeld(const QSharedPointer<const SharedOutgoingMessage> &message, qint64 *countedBytes);
    // Output waits behind a message not yet encoded (an answer's place, a picture) and the client has taken all it
    // could: a wait that is none of its doing.
    bool isWaitingOnServer() const { return !m_heldOutput.empty() && m_output.pendingBytes() == 0; }
    // How often the ping timer looks at what a client whose silence is judged by its taking has taken.
    qint64 pingLookMsec() const { return std::max<qint64>(1, m_limits.pingTimeoutMsec / 4); }
    void onOutputBudgetPause();
    void onFeedTurn();
    void onOutputWritten();
    void onStalledOutputTimeout();
    void onLoginTimeout();
    void onFrameCompletionTimeout();
    bool isOpen() const;
    void abortConnection();

    QTcpSocket *m_socket;
    const Limits m_limits;
    SocketTrafficStatistics m_trafficStatistics;
    // The peer's address as the lines about its input name it.
    const QString m_peerText;
    // Set on this thread as a handshake is decoded, before the messages behind it go to the main thread.
    std::atomic<bool> m_isCompressionAllowed{false};
    DataFrameBuffer m_inBuffer;
    SocketOutputQueue m_output;
    struct HeldOutput {
        QSharedPointer<const SharedOutgoingMessage> message;
        // Its frame's bytes in m_heldBytes; -1 until the frame exists.
        qint64 countedBytes = -1;
    };
    // Output held aside behind a shared message whose frames are being encoded on the pool, in order. It counts in
    // the connection's output as it comes (m_heldBytes): the marks see it, and the process's bound through the queue.
    std::deque<HeldOutput> m_heldOutput;
    qint64 m_heldBytes = 0;
    // Held messages not yet counted (their frames do not exist yet).
    int m_uncountedHeld = 0;
    // Messages taken from the front of m_heldOutput so far: a held message's number less this is its index.
    quint64 m_heldTaken = 0;
    // The number of the held message of each key.
    QHash<SocketOutputQueue::LatestKey, quint64> m_heldLatest;
    // Output that was held aside and is queued now, not yet taken: the client could not take it while it waited, so
    // the output limit does not count it against the client.
    qint64 m_excusedBytes = 0;
    GreenTimer *m_pingTimer = nullptr;
    // Runs while output waits for the client; when it fires, the client must have taken some of it since it started.
    GreenTimer *m_stalledOutputTimer = nullptr;
    // Every byte the socket has taken from the queue, and what the client had taken when the stalled-output timer
    // last started.
    qint64 m_givenBytes = 0;
    qint64 m_takenAtStalledOutputStart = 0;
    // Since then; and what the client had taken when the timer last fired.
    QElapsedTimer m_sinceStalledOutputStart;
    qint64 m_takenAtStalledOutputLook = 0;
    GreenTimer *m_loginTimer = nullptr;
    GreenTimer *m_frameTimer = nullptr;
    // Since the client's last sign of life: its last bytes, or while its input waits for its output, the output it
    // took (or the start): the ping timer looks at it when it fires.
    QElapsedTimer m_sinceSignOfLife;
    // The most the client had taken when the ping timer looked (takenBytes wavers by a few bytes as the socket
    // encrypts: only more than ever before is progress).
    qint64 m_takenAtPingLook = 0;
    // Queued output went above the pause mark and has not yet fallen below the resume mark.
    bool m_isOutputBacklogged = false;
    // Paused for the process's bound: backlogged, and closed at the stall time-out unless its output falls below
    // the resume mark.
    bool m_isPausedForBudget = false;
    // A turn of its own is posted to feed the socket the next slice.
    bool m_isFeedPosted = false;
    // This turn's frame has been taken and more input is there: it waits for a later turn.
    bool m_isTurnSpent = false;
    // A long payload is being decoded on the pool: no frame is taken meanwhile.
    bool m_isPayloadDecoding = false;
    // The user the connection is bound to; -1 before.
    std::atomic<qint64> m_turnUser{-1};
    // The thread's turn in which the last frame was taken. The socket may announce several reads in one turn: they
    // share the turn's one frame.
    quint64 m_frameTurn = std::numeric_limits<quint64>::max();
    // Turns counted by the worker itself on a thread that counts none.
    quint64 m_ownTurns = 0;
    // When the latest frames refused as malformed came (m_sinceStart's milliseconds), the oldest first.
    std::array<qint64, MaxRefusedFrames> m_refusalMsec{};
    int m_refusedFrames = 0;
    QElapsedTimer m_sinceStart;
    // A page request has been handed to the main thread and its answer is not yet in the output: no frame is
    // taken meanwhile.
    bool m_isPageAnswerAwaited = false;
    // postInputTurn has posted a turn that has not yet come.
    bool m_isInputTurnPosted = false;

    // The queued output when it was last looked at: less now means the client took some.
    qint64 m_lastPendingOutBytes = 0;
    // The worker's place in its thread's list of workers to write at the end of the turn (-1: not listed).
    int m_scheduledFlushSlot = -1;
    // Guards m_messageReceiver, which the main thread clears while this thread may be posting to it.
    QMutex m_messageReceiverMutex;
    QObject *m_messageReceiver = nullptr;
    // Written by the main thread.
    std::atomic<bool> m_isLoggedIn{false};
    std::atomic<int> m_messagesInFlight{0};
    // Set by the worker when its input waits for a message of a connection not yet logged in to be handled;
    // cleared by whichever thread wakes the input.
    std::atomic<bool> m_isWaitingForHandling{false};

    static std::atomic<int> s_liveCount;
};

} // namespace tcp_connection_impl
