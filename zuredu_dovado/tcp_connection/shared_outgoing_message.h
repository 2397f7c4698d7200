#pragma once

#include "socket_output_queue.h"

#include <QByteArray>
#include <QSharedPointer>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace client_server_protocol {
class NetworkMessage;
}

// One message on its way to many connections. Its frame is encoded at most once per form (for clients that take
// compressed arguments and for those that do not), by the first worker that needs that form, and every other
// worker appends the same bytes: a broadcast to thousands of connections costs one copy of the message on the
// main thread and one encoding in all. Immutable once made, apart from those once-only encodings.
//
// A message that carries a whole picture, or an answer that is a page of messages, is encoded on the thread pool
// instead (encodeOnPool): its copies, compression and checksum take long enough that a worker encoding it, and every
// worker waiting for that, would hold up all their other connections. The workers take such a message before its
// frames exist and keep it, and whatever follows it for the same connection, aside until they do (isEncoded).
//
// A placeholder holds the place of an answer that is built later: it goes to its connection's worker when the
// answer's rows are read, and whatever is sent after it waits behind it until fill gives it its message.
//
// The message itself is let go as soon as no frame is still to be made from it: when every form its type has is
// made, or when every worker it was handed to has taken its frame (or given it up) after the pool's encoding. What
// waits for a slow reader is then its frame alone, which the OutputBudget counts, not the frame beside the decoded
// message (a page of texts takes twice its frame's size and more decoded).
class SharedOutgoingMessage : public SocketOutputQueue::FrameOwner
{
public:
    // message must not be null; it is never changed again. With a latest key, a newer message of the key takes its
    // place in a connection's queue while it waits there (SocketOutputQueue::appendLatest).
    explicit SharedOutgoingMessage(QSharedPointer<const client_server_protocol::NetworkMessage> message,
                                   std::optional<SocketOutputQueue::LatestKey> latestKey = std::nullopt);
    // Releases its frames from the OutputBudget, in which each counts once from its encoding on: the connections'
    // queues keep the message alive while they hold its bytes.
    ~SharedOutgoingMessage() override;
    SharedOutgoingMessage(const SharedOutgoingMessage &) = delete;
    SharedOutgoingMessage &operator=(const SharedOutgoingMessage &) = delete;

    // The whole frame for a connection that does or does not take compressed arguments; it waits for an encoding
    // on the pool under way. One that cannot be encoded gives its failure form's frame (failureFormOf). Any thread.
    const QByteArray &frame(bool allowCompression) const;
    const std::optional<SocketOutputQueue::LatestKey> &latestKey() const { return m_latestKey; }
    // The size its frame will have, known before it is encoded, for a message that is encoded only when it begins
    // to go out (a camera's snapshot: one that a newer snapshot replaces while it waits is never encoded); -1 for
    // the others, whose frames are encoded as they reach a connection. Until its frame exists such a message counts
    // in the OutputBudget by that size (what it holds is its picture, about as large), then by its frame's.
    qint64 expectedFrameSize() const { return m_expectedFrameSize; }
    // Whether it answers a request; read once isEncoded says so. Any thread.
    bool isAnswer() const { return m_isAnswer; }
    // Whether it is an event that takes a whole picture to many clients, none of which asked for it; read once
    // isEncoded says so. Any thread.
    bool isPictureEvent() const { return m_isPictureEvent; }

    // It is handed to this many more workers, each of which calls recipientDone once. Before it is handed over.
    void addRecipients(qsizetype count) const { m_recipientsLeft.fetch_add(count, std::memory_order_relaxed); }
    // A worker it was handed to has taken its frame, or gives it up without one, and asks for no frame of it again.
    // Any thread.
    void recipientDone() const;
    // Whether the message is still held, for a frame not yet made. Any thread.
    bool holdsMessage() const { return !m_isMessageLetGo.load(std::memory_order_acquire); }

    // Whether the message is one to encode on the pool: the events that take a whole picture to many clients, and
    // the answers that are pages of messages, each up to a frame.
    static bool isEncodedOnPool(const client_server_protocol::NetworkMessage &message);
    // Whether it is a server error event for one connection whose text is long enough to encode on the pool: a
    // refusal names the refused message whole, for a newcomer's frame of 64 KiB tens of kilobytes of text to
    // convert and compress, a millisecond of the worker for every frame he sends, which hundreds of newcomers on one
    // thread would make its other connections wait for.
    static bool isLongRefusal(const client_server_protocol::NetworkMessage &message);
    // A list of users longer than this (in an answer, or asked for) is a long one: its answer is encoded on the pool
    // (milliseconds of work at the cap of 10,000), a shorter one's on the connection's thread at once.
    static constexpr qsizetype ListEncodedOnPoolEntries = 1000;
    // A refusal whose explanation is longer than this is encoded on the pool; a shorter one at once.
    static constexpr qsizetype TextEncodedOnPoolChars = 16384;
    // Starts encoding the message's frames on the global thread pool, which holds the message until they exist;
    // then runs on the main thread after that (not when the application has gone by then). onlyForm, when given,
    // is the one form its one recipient takes (allowCompression): the other is not made. An encoding that fails
    // (a bad_alloc on a page of megabytes) gives the message's failure form its frames instead (failureFormOf),
    // so that its recipients are not left waiting. Main thread, before the message is handed to any worker (or,
    // for a placeholder, by fill).
    static void encodeOnPool(const QSharedPointer<SharedOutgoingMessage> &message, std::function<void()> then,
                             std::optional<bool> onlyForm = std::nullopt);
    // Whether frame returns at once: the frames exist or are encoded on demand. Any thread.
    bool isEncoded() const { return m_isEncoded.load(std::memory_order_acquire); }

    // A message with no content yet, not encoded, for one connection. Main thread.
    static QSharedPointer<SharedOutgoingMessage> placeholder();
    bool isPlaceholder() const { return m_isPlaceholder; }
    // Gives the placeholder its message, encoded on the pool in the one form allowCompression names, then runs
    // then on the main thread; a null message leaves it empty (frame gives no bytes: nothing is written for it).
    // Once. Main thread.
    static void fill(const QSharedPointer<SharedOutgoingMessage> &placeholder,
                     QSharedPointer<const client_server_protocol::NetworkMessage> message, bool allowCompression,
                     std::function<void()> then);

    // What a message becomes when it cannot go as it is (the writes before it were rolled back, or it could not be
    // encoded): an answer its storage failure form (a refusal stays as it was; a chunk's answer tells it by its
    // outcome, an unknown error), an event nothing (null).
    static QSharedPointer<const client_server_protocol::NetworkMessage> failureFormOf(
        const client_server_protocol::NetworkMessage &message);

    // The bytes of every frame encoded in the process so far, by this class and by the workers' own
    // encoding of single messages: the cost that sharing saves shows here.
    static qint64 totalEncodedBytes() { return s_totalEncodedBytes.load(std::memory_order_relaxed); }
    static void addEncodedBytes(qint64 bytes) { s_totalEncodedBytes.fetch_add(bytes, std::memory_order_relaxed); }

private:
    struct Form {
        std::once_flag once;
        QByteArray frame;
    };

    Form &formFor(bool allowCompression) const;
    // The frame of the form; when the encoding throws (a bad_alloc on a page of megabytes), the frame of the
    // message's failure form, or nothing. Never throws.
    QByteArray encode(bool allowCompression) const;

    // What is known of the message without it, once it is set.
    void describe();
    // Lets go of the message, once; only when no frame will be made from it any more.
    void letGoOfMessage() const;

    // Set once: at construction, or by fill before isEncoded says so; let go once no frame needs it.
    mutable QSharedPointer<const client_server_protocol::NetworkMessage> m_message;
    bool m_isAnswer = false;
    bool m_isPictureEvent = false;
    bool m_isCompressible = false;
    // The forms not yet made, and the workers that have not yet taken their frames.
    mutable std::atomic<int> m_formsLeft{0};
    mutable std::atomic<qsizetype> m_recipientsLeft{0};
    mutable std::atomic<bool> m_isMessageLetGo{false};
    bool m_isPlaceholder = false;
    const std::optional<SocketOutputQueue::LatestKey> m_latestKey;
    // Indexed by allowCompression; a type whose arguments are never compressed has the one form, the first.
    mutable Form m_forms[2];
    qint64 m_expectedFrameSize = -1;
    // What it counts in the OutputBudget before its frame exists; let go once when the frame is made.
    mutable std::atomic<qint64> m_countedBeforeEncoding{0};
    std::atomic<bool> m_isEncoded{true};

    static std::atomic<qint64> s_totalEncodedBytes;
};
