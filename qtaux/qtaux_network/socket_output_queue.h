#pragma once

#include "output_budget.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QTcpSocket>
#include <QSharedPointer>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;

// The output of one connection on its way into its socket (plain or TLS), on the socket's thread.
//
// Frames are queued by reference: a frame shared by many connections is not copied for each of them, and its bytes
// are copied only as they go into the socket. The socket is fed a slice at a time as it drains, never more than
// SliceSize ahead of what the system has taken: pushing a whole backlog into a TLS socket encrypts all of it at once
// into buffers that grow by reallocation and copying, a copy of the backlog per connection on top of ours.
//
// Every byte held counts in OutputBudget: a connection's own frames while queued, the socket's plain and encrypted
// bytes while the socket holds them. A shared frame is counted by its owner, once; the queue keeps the owner alive
// for as long as it holds the frame, so that the frame counts as long as any connection holds it.
//
// A queue that joins the budget is one of the holders it may pause while it holds more than a little.
class SocketOutputQueue : private OutputBudget::Holder
{
public:
    static constexpr qint64 SliceSize = 65536;
    // Slices one feed gives at most: a peer that takes everything at once gets 1 MiB a turn of its thread, and the
    // thread's other connections have their turn before the next.
    static constexpr int SlicesPerFeed = 16;

    // What keeps a shared frame counted in OutputBudget (the message it was encoded from).
    class FrameOwner
    {
    public:
        virtual ~FrameOwner() = default;
    };

    // Frames of one key stand for one another: only the newest is worth sending (the latest snapshot of one
    // camera). A kind of message and an id within it.
    using LatestKey = std::pair<qint32, qint64>;

    // Where the indivisible piece of bytes that starts at offset ends: for a stream whose peer may write frames of
    // its own into the same socket between two of ours (a WebSocket's pongs), so ours go in whole.
    using PieceEnd = qsizetype (*)(const QByteArray &bytes, qsizetype offset);

    // Without pieceEnd the bytes are cut anywhere.
    explicit SocketOutputQueue(QTcpSocket *socket, PieceEnd pieceEnd = nullptr);
    // Releases what it counted; the socket's bytes count no more.
    ~SocketOutputQueue() override;
    SocketOutputQueue(const SocketOutputQueue &) = delete;
    SocketOutputQueue &operator=(const SocketOutputQueue &) = delete;

    // While the queue holds more than enrollAbove, OutputBudget may pause its connection: it calls pause, from any
    // thread (the owner posts the pause to its own), until leaveBudget or the queue's end. Such a queue asks the
    // budget for relief when it holds that much while the bound is passed.
    void joinBudget(qint64 enrollAbove, std::function<void()> pause);
    void leaveBudget();

    // Queues a frame of this connection's own.
    void append(const QByteArray &frame);
    // Queues a frame held by owner, which counts it.
    void appendShared(const QByteArray &frame, QSharedPointer<const FrameOwner> owner);
    // As appendShared, for a frame of which only the newest of its key matters: a frame of the key that waits here
    // and has not begun to go into the socket gives its place to this one. A peer that is behind then gets the
    // newest frame instead of a queue of old ones, and the queue holds at most two of a key: one going out and one
    // waiting.
    void appendLatest(const QByteArray &frame, QSharedPointer<const FrameOwner> owner, const LatestKey &key);
    // Makes the bytes of a frame that was queued before it was made: called on the queue's thread when the frame
    // begins to go into the socket, in the order the frames are written.
    using FrameMaker = std::function<QByteArray()>;
    // As appendLatest, for a frame made only when it begins to go out: one that a newer frame of its key replaces
    // while it waits is never made. Until it is made it counts in the queue's figures by expectedSize, the size its
    // frame will have; the figures take the made frame's size when it is made. An empty made frame is skipped.
    void appendLatestToMake(qint64 expectedSize, FrameMaker make, QSharedPointer<const FrameOwner> owner,
                            const LatestKey &key);
    // As appendShared, for a large frame that goes to many and that none of them asked for (a new picture of a room
    // mate): it counts in bulkBytes while queued, and a small answer may go ahead of it while it waits.
    void appendBulk(const QByteArray &frame, QSharedPointer<const FrameOwner> owner);
    // As appendShared, for a small answer: it goes ahead of the frames of a key and the bulk frames that wait at the
    // back of the queue and have not begun. Only the newest of a key matters and each takes the place of the one
    // before, so where one goes among the rest means nothing; a bulk frame was asked for by nobody, and comes whole
    // a little later. An answer behind them would wait for megabytes of snapshots or pictures.
    void appendAheadOfLatest(const QByteArray &frame, QSharedPointer<const FrameOwner> owner);

    // Writes into the socket what it takes up to maxAhead bytes held (whole pieces, each at most one beyond), and
    // flushes them: at most maxSlices (SlicesPerFeed) slices a call, so that a connection whose peer takes everything at once
    // does not hold its thread's other connections for the whole backlog. Call it when the socket has written bytes (its bytesWritten
    // and encryptedBytesWritten signals), after appending, and on a later turn while canTakeMore says so (the
    // socket's signals from inside the call are not taken up). Returns the bytes given to the socket, -1 on a write
    // error.
    qint64 feed(qint64 maxAhead = SliceSize, int maxSlices = SlicesPerFeed);
    // Bytes wait here and the socket has drained below a slice: no signal of the socket will ask for them.
    bool canTakeMore() const { return m_queuedBytes > 0 && socketBytes() < SliceSize; }

    // Queued here and not yet given to the socket.
    qint64 queuedBytes() const { return m_queuedBytes; }
    // Everything not yet taken by the system: queued here and held by the socket, plain and encrypted.
    qint64 pendingBytes() const;
    bool isEmpty() const { return m_queuedBytes == 0; }
    // Of those queued bytes, the frames of a key that wait and have not begun: each stands only until a newer one of
    // its key takes its place, so they are at most one a key however long the peer takes.
    qint64 waitingLatestBytes() const { return m_waitingLatestBytes; }
    // Of those queued bytes, the bulk frames' (appendBulk), the rest of one going out included.
    qint64 bulkBytes() const { return m_bulkBytes; }
    // Bytes the connection holds aside for this queue and has not queued yet (behind a frame still being made): they
    // count in the figure the budget reads.
    void setHeldAside(qint64 bytes);
    // Drops the queue (a connection given up).
    void clear();

private:
    struct Entry {
        QByteArray bytes;
        // Null for the connection's own frames, which this queue counts.
        QSharedPointer<const FrameOwner> owner;
        std::optional<LatestKey> latestKey;
        bool isBulk = false;
        // What the entry counts in the queue's figures: the bytes' size, or before its frame is made the size it
        // will have.
        qint64 size = 0;
        // Set while the frame is yet to be made (appendLatestToMake).
        FrameMaker make;
    };

    // OutputBudget::Holder.
    qint64 heldBytes() const override { return m_publishedPendingBytes.load(std::memory_order_relaxed); }
    void pauseForBudget() override { m_pause(); }

    qint64 socketBytes() const;
    // Keeps the figure the budget reads, and the enrollment in it, up to date.
    void publishPendingBytes();
    // Brings the socket's share of the account up to what it holds now.
    void accountSocketBytes();
    void queueShared(const QByteArray &frame, QSharedPointer<const FrameOwner> owner,
                     const std::optional<LatestKey> &latestKey, bool isBulk = false);
    void popFront();
    // Makes the front entry's frame as it begins to go out, and counts it by its made size.
    void makeFront();
    // The entry begins to go out or leaves the queue: no newer frame of its key takes its place any more.
    void forgetLatest(const Entry &entry);

    // The socket may go before the queue (a child of the same owner deleted first, or a socket deleted through
    // its own links): a queue without its socket holds its bytes and writes nothing.
    QPointer<QTcpSocket> m_socket;
    const PieceEnd m_pieceEnd;
    std::deque<Entry> m_entries;
    // The entries of a key that wait and have not begun; a deque's elements stay where they are as it grows at
    // the back and shrinks at the front.
    QHash<LatestKey, Entry *> m_waitingLatest;
    // How far the front entry has gone into the socket.
    qint64 m_frontOffset = 0;
    qint64 m_queuedBytes = 0;
    qint64 m_waitingLatestBytes = 0;
    qint64 m_bulkBytes = 0;
    qint64 m_countedSocketBytes = 0;
    qint64 m_heldAsideBytes = 0;
    std::function<void()> m_pause;
    qint64 m_enrollAbove = -1; // -1: not in the budget
    bool m_isEnrolled = false;
    std::atomic<qint64> m_publishedPendingBytes{0};
    bool m_isFeeding = false;
};
