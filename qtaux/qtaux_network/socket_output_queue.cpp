#include "socket_output_queue.h"

#include "output_budget.h"

#include <QSslSocket>

#include <algorithm>
#include <vector>

SocketOutputQueue::SocketOutputQueue(QTcpSocket *socket, PieceEnd pieceEnd)
    : m_socket(socket)
    , m_pieceEnd(pieceEnd)
{
}

SocketOutputQueue::~SocketOutputQueue()
{
    leaveBudget();
    clear();
    OutputBudget::release(m_countedSocketBytes);
}

void SocketOutputQueue::joinBudget(qint64 enrollAbove, std::function<void()> pause)
{
    m_pause = std::move(pause);
    m_enrollAbove = enrollAbove;
    publishPendingBytes();
}

void SocketOutputQueue::leaveBudget()
{
    if (m_isEnrolled)
        OutputBudget::withdraw(this);
    m_isEnrolled = false;
    m_enrollAbove = -1;
}

void SocketOutputQueue::publishPendingBytes()
{
    if (m_enrollAbove < 0)
        return;
    const qint64 pending = pendingBytes() + m_heldAsideBytes;
    m_publishedPendingBytes.store(pending, std::memory_order_relaxed);
    // Only a queue holding more than a little is worth pausing: the budget's list stays short and changes only as
    // a queue crosses the mark.
    const bool isLarge = pending > m_enrollAbove;
    if (isLarge != m_isEnrolled) {
        m_isEnrolled = isLarge;
        if (isLarge)
            OutputBudget::enroll(this);
        else
            OutputBudget::withdraw(this);
    }
    // Whoever holds that much while the bound is passed asks for relief (one look every few milliseconds at most).
    if (isLarge && OutputBudget::isExceeded())
        OutputBudget::relieve();
}

void SocketOutputQueue::setHeldAside(qint64 bytes)
{
    if (bytes == m_heldAsideBytes)
        return;
    m_heldAsideBytes = bytes;
    publishPendingBytes();
}

void SocketOutputQueue::append(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    m_entries.push_back({frame, {}, std::nullopt, false, frame.size(), {}});
    m_queuedBytes += frame.size();
    OutputBudget::add(frame.size());
    publishPendingBytes();
}

void SocketOutputQueue::appendShared(const QByteArray &frame, QSharedPointer<const FrameOwner> owner)
{
    queueShared(frame, std::move(owner), std::nullopt);
}

void SocketOutputQueue::appendBulk(const QByteArray &frame, QSharedPointer<const FrameOwner> owner)
{
    queueShared(frame, std::move(owner), std::nullopt, true);
}

void SocketOutputQueue::queueShared(const QByteArray &frame, QSharedPointer<const FrameOwner> owner,
                                    const std::optional<LatestKey> &latestKey, bool isBulk)
{
    if (frame.isEmpty())
        return;
    m_entries.push_back({frame, std::move(owner), latestKey, isBulk, frame.size(), {}});
    m_queuedBytes += frame.size();
    if (isBulk)
        m_bulkBytes += frame.size();
    if (latestKey) {
        m_waitingLatest.insert(*latestKey, &m_entries.back());
        m_waitingLatestBytes += frame.size();
    }
    publishPendingBytes();
}

void SocketOutputQueue::appendLatest(const QByteArray &frame, QSharedPointer<const FrameOwner> owner,
                                     const LatestKey &key)
{
    if (frame.isEmpty())
        return;
    if (Entry *waiting = m_waitingLatest.value(key)) {
        m_queuedBytes += frame.size() - waiting->size;
        m_waitingLatestBytes += frame.size() - waiting->size;
        waiting->bytes = frame;
        waiting->size = frame.size();
        waiting->make = {};
        waiting->owner = std::move(owner);
        publishPendingBytes();
        return;
    }
    queueShared(frame, std::move(owner), key);
}

void SocketOutputQueue::appendLatestToMake(qint64 expectedSize, FrameMaker make,
                                           QSharedPointer<const FrameOwner> owner, const LatestKey &key)
{
    expectedSize = std::max<qint64>(expectedSize, 0);
    if (Entry *waiting = m_waitingLatest.value(key)) {
        // The one it replaces is let go as it is: never made if it was not.
        m_queuedBytes += expectedSize - waiting->size;
        m_waitingLatestBytes += expectedSize - waiting->size;
        waiting->bytes.clear();
        waiting->size = expectedSize;
        waiting->make = std::move(make);
        waiting->owner = std::move(owner);
        publishPendingBytes();
        return;
    }
    m_entries.push_back({QByteArray(), std::move(owner), key, false, expectedSize, std::move(make)});
    m_queuedBytes += expectedSize;
    m_waitingLatest.insert(key, &m_entries.back());
    m_waitingLatestBytes += expectedSize;
    publishPendingBytes();
}

void SocketOutputQueue::appendAheadOfLatest(const QByteArray &frame, QSharedPointer<const FrameOwner> owner)
{
    if (frame.isEmpty())
        return;
    // The frames of a key and the bulk frames at the back that have not begun step aside and come back behind the
    // answer: a deque's elements stay where they are as it grows and shrinks at its ends, so the other entries'
    // places hold. Each of them is large or one of its key, so few step aside however long the queue.
    std::vector<Entry> stepped;
    while (!m_entries.empty() && (m_entries.back().latestKey || m_entries.back().isBulk)
           && !(m_entries.size() == 1 && m_frontOffset > 0)) {
        Entry &back = m_entries.back();
        if (back.latestKey) {
            const auto waiting = m_waitingLatest.constFind(*back.latestKey);
            if (waiting == m_waitingLatest.cend() || waiting.value() != &back)
                break; // begun: only what waits steps aside
            m_waitingLatest.erase(waiting);
        }
        stepped.push_back(std::move(back));
        m_entries.pop_back();
    }
    m_entries.push_back({frame, std::move(owner), std::nullopt, false, frame.size(), {}});
    for (auto entry = stepped.rbegin(); entry != stepped.rend(); ++entry) {
        m_entries.push_back(std::move(*entry));
        if (m_entries.back().latestKey)
            m_waitingLatest.insert(*m_entries.back().latestKey, &m_entries.back());
    }
    m_queuedBytes += frame.size();
    publishPendingBytes();
}

void SocketOutputQueue::forgetLatest(const Entry &entry)
{
    if (!entry.latestKey)
        return;
    const auto waiting = m_waitingLatest.constFind(*entry.latestKey);
    if (waiting != m_waitingLatest.cend() && waiting.value() == &entry) {
        m_waitingLatest.erase(waiting);
        m_waitingLatestBytes -= entry.size;
    }
}

void SocketOutputQueue::popFront()
{
    const Entry &front = m_entries.front();
    forgetLatest(front);
    if (front.owner.isNull()) {
        OutputBudget::release(front.size - m_frontOffset);
    }
    m_queuedBytes -= front.size - m_frontOffset;
    if (front.isBulk)
        m_bulkBytes -= front.size - m_frontOffset;
    m_frontOffset = 0;
    m_entries.pop_front();
}

void SocketOutputQueue::makeFront()
{
    Entry &front = m_entries.front();
    // The maker is let go with what it holds before the bytes are counted: only the made frame stays.
    FrameMaker make = std::move(front.make);
    front.make = {};
    front.bytes = make();
    m_queuedBytes += front.bytes.size() - front.size;
    front.size = front.bytes.size();
}

void SocketOutputQueue::clear()
{
    while (!m_entries.empty())
        popFront();
    publishPendingBytes();
}

qint64 SocketOutputQueue::socketBytes() const
{
    if (m_socket.isNull())
        return 0;
    qint64 bytes = m_socket->bytesToWrite();
    if (const auto *sslSocket = qobject_cast<const QSslSocket *>(m_socket.data()))
        bytes += sslSocket->encryptedBytesToWrite();
    return bytes;
}

qint64 SocketOutputQueue::pendingBytes() const
{
    return m_queuedBytes + socketBytes();
}

void SocketOutputQueue::accountSocketBytes()
{
    const qint64 now = socketBytes();
    OutputBudget::add(now - m_countedSocketBytes);
    m_countedSocketBytes = now;
}

qint64 SocketOutputQueue::feed(qint64 maxAhead, int maxSlices)
{
    // The socket's own signals come from inside its writes and flushes.
    if (m_isFeeding)
        return 0;
    if (m_socket.isNull())
        return -1;
    m_isFeeding = true;
    bool isOk = true;
    qint64 given = 0;
    // A slice the system takes at once is followed by the next one, up to a few per call.
    for (int slices = 0; isOk && slices < maxSlices; ++slices) {
        const qint64 room = maxAhead - socketBytes();
        if (room <= 0 || m_entries.empty())
            break;
        qint64 givenNow = 0;
        while (givenNow < room && !m_entries.empty()) {
            if (m_frontOffset == 0) {
                forgetLatest(m_entries.front());
                if (m_entries.front().make) {
                    makeFront();
                    if (m_entries.front().bytes.isEmpty()) {
                        popFront(); // nothing to write in its place
                        continue;
                    }
                }
            }
            const Entry &front = m_entries.front();
            const qint64 length = m_pieceEnd != nullptr
                ? std::clamp<qint64>(m_pieceEnd(front.bytes, m_frontOffset) - m_frontOffset, 1,
                                     front.bytes.size() - m_frontOffset)
                : std::min(front.bytes.size() - m_frontOffset, room - givenNow);
            const qint64 written = m_socket->write(front.bytes.constData() + m_frontOffset, length);
            if (written < 0) {
                isOk = false;
                break;
            }
            givenNow += written;
            given += written;
            if (front.owner.isNull())
                OutputBudget::release(written);
            m_queuedBytes -= written;
            if (front.isBulk)
                m_bulkBytes -= written;
            m_frontOffset += written;
            if (m_frontOffset == front.size) {
                m_frontOffset = 0;
                m_entries.pop_front();
            } else if (written < length) {
                break; // the socket takes no more now; its next signal feeds on
            }
        }
        m_socket->flush();
    }
    m_isFeeding = false;
    accountSocketBytes();
    publishPendingBytes();
    return isOk ? given : -1;
}
