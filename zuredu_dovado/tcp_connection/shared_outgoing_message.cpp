#include "shared_outgoing_message.h"

#include "append_attachment_chunk_response.h"
#include "arg_list.h"
#include "camera_snapshot_broadcast.h"
#include "data_frame.h"
#include "network_message.h"
#include "output_budget.h"
#include "pool_call.h"
#include "response.h"
#include "server_error_event.h"
#include "tsan_annotations.h"
#include "user_thumbnails_response.h"
#include "users_by_user_ids_response.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThreadPool>

#include <exception>

using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;

std::atomic<qint64> SharedOutgoingMessage::s_totalEncodedBytes{0};

SharedOutgoingMessage::SharedOutgoingMessage(QSharedPointer<const NetworkMessage> message,
                                             std::optional<SocketOutputQueue::LatestKey> latestKey)
    : m_message(std::move(message))
    , m_latestKey(latestKey)
{
    describe();
    // A camera's snapshot: its type is never compressed, so its frame is the header, the type and the two fields.
    if (m_latestKey && m_message && !m_message->isNull()
        && m_message->type() == NetworkMessageType::CameraSnapshotBroadcast) {
        const auto &snapshot = static_cast<const client_server_protocol::CameraSnapshotBroadcast &>(*m_message);
        m_expectedFrameSize = DataFrame::HeaderSize + qint64(sizeof(quint16)) + 1 + qint64(sizeof(qint64))
            + ArgList::byteArrayElementSize(snapshot.cameraSnapshotImageData().size());
        m_countedBeforeEncoding.store(m_expectedFrameSize, std::memory_order_relaxed);
        OutputBudget::add(m_expectedFrameSize);
    }
}

SharedOutgoingMessage::~SharedOutgoingMessage()
{
    // The last holder lets go of it after every encoding it asked for.
    for (const Form &form : m_forms)
        OutputBudget::release(form.frame.size());
    OutputBudget::release(m_countedBeforeEncoding.load(std::memory_order_relaxed));
}

void SharedOutgoingMessage::describe()
{
    if (!m_message)
        return;
    m_isAnswer = m_message->isResponse();
    m_isPictureEvent = !m_isAnswer && isEncodedOnPool(*m_message);
    m_isCompressible = m_message->type().isCompressible();
    m_formsLeft.store(m_isCompressible ? 2 : 1, std::memory_order_relaxed);
}

void SharedOutgoingMessage::letGoOfMessage() const
{
    if (!m_isMessageLetGo.exchange(true, std::memory_order_acq_rel))
        m_message.reset();
}

void SharedOutgoingMessage::recipientDone() const
{
    // The pool's encoding, when there is one, reads the message until isEncoded says so: while it runs the message
    // stays, and the forms made by then let it go.
    if (m_recipientsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1 && isEncoded())
        letGoOfMessage();
}

SharedOutgoingMessage::Form &SharedOutgoingMessage::formFor(bool allowCompression) const
{
    // Both forms of a type that is never compressed are the same bytes: they are encoded and held once. A
    // placeholder left empty has no bytes in either.
    return m_forms[allowCompression && m_isCompressible ? 1 : 0];
}

bool SharedOutgoingMessage::isEncodedOnPool(const NetworkMessage &message)
{
    switch (message.type().value()) {
    case NetworkMessageType::UserPictureChangedEvent:
    case NetworkMessageType::RoomPictureChangedEvent:
    // A page of messages may fill a frame, and its compression is the longest work of all.
    case NetworkMessageType::LatestTextMessagesInRoomResponse:
    case NetworkMessageType::TextMessagesInRoomResponse:
    case NetworkMessageType::TextMessagesResponse:
    case NetworkMessageType::TextMessageBundleResponse:
        return true;
    // Answers to long lists name up to 10,000 users each: tens of milliseconds of a worker thread to encode under
    // load, which its other connections would wait for. A short one is encoded at once, never waiting for a pool
    // that is busy with others' long work.
    case NetworkMessageType::UserThumbnailsResponse:
        return static_cast<const client_server_protocol::UserThumbnailsResponse &>(message).userThumbnails().size()
               > ListEncodedOnPoolEntries;
    case NetworkMessageType::UsersByUserIdsResponse:
        return static_cast<const client_server_protocol::UsersByUserIdsResponse &>(message).users().size()
               > ListEncodedOnPoolEntries;
    default:
        return false;
    }
}

bool SharedOutgoingMessage::isLongRefusal(const NetworkMessage &message)
{
    return message.type() == NetworkMessageType::ServerErrorEvent
        && static_cast<const client_server_protocol::ServerErrorEvent &>(message).explanation().size()
               > TextEncodedOnPoolChars;
}

void SharedOutgoingMessage::encodeOnPool(const QSharedPointer<SharedOutgoingMessage> &message,
                                         std::function<void()> then, std::optional<bool> onlyForm)
{
    message->m_isEncoded.store(false, std::memory_order_relaxed);
    TsanAnnotations::release(message.data()); // made on the main thread, encoded on the pool's
    PoolCall::run(
        QThreadPool::globalInstance(), QCoreApplication::instance(),
        [message, onlyForm] {
            TsanAnnotations::acquire(message.data());
            // A message for many: both forms, as the recipients' choices are their workers' to know, and the frame
            // is shared by all. An answer: the one its connection takes.
            if (onlyForm) {
                message->frame(*onlyForm);
            } else {
                message->frame(false);
                message->frame(true);
            }
            message->m_isEncoded.store(true, std::memory_order_release);
        },
        [then] { then(); },
        // An encoding that threw leaves its forms to the workers, which encode a form once when they first need it,
        // so that the message and what waits behind it still go out.
        [message, then] {
            message->m_isEncoded.store(true, std::memory_order_release);
            then();
        });
}

QByteArray SharedOutgoingMessage::encode(bool allowCompression) const
{
    if (!m_message)
        return {};
    // Nothing may leave the once-only encoding by an exception: a once flag left behind by one is not reliably
    // taken again by the next caller (the sanitizers' and some C libraries' call_once wait for ever).
    try {
        return DataFrame(m_message->toByteArray(allowCompression)).toByteArray();
    } catch (const std::exception &e) {
        qCritical() << "A" << m_message->type().name() << "message could not be encoded (" << e.what()
                    << "); its failure form goes in its place";
    }
    try {
        if (const QSharedPointer<const NetworkMessage> failure = failureFormOf(*m_message))
            return DataFrame(failure->toByteArray(allowCompression)).toByteArray();
    } catch (const std::exception &) {
        // Not even that: nothing goes in its place, and what waits behind it goes on.
    }
    return {};
}

QSharedPointer<SharedOutgoingMessage> SharedOutgoingMessage::placeholder()
{
    auto made = QSharedPointer<SharedOutgoingMessage>::create(nullptr);
    made->m_isPlaceholder = true;
    made->m_isEncoded.store(false, std::memory_order_relaxed);
    return made;
}

void SharedOutgoingMessage::fill(const QSharedPointer<SharedOutgoingMessage> &placeholder,
                                 QSharedPointer<const NetworkMessage> message, bool allowCompression,
                                 std::function<void()> then)
{
    // The workers read the message only once isEncoded says so, which the store below and the pool's encoding
    // publish.
    placeholder->m_message = std::move(message);
    placeholder->describe();
    if (placeholder->m_message) {
        encodeOnPool(placeholder, std::move(then), allowCompression);
        return;
    }
    placeholder->m_isEncoded.store(true, std::memory_order_release);
    then();
}

const QByteArray &SharedOutgoingMessage::frame(bool allowCompression) const
{
    Form &form = formFor(allowCompression);
    std::call_once(form.once, [this, &form, allowCompression] {
        form.frame = encode(allowCompression);
        addEncodedBytes(form.frame.size());
        OutputBudget::add(form.frame.size());
        OutputBudget::release(m_countedBeforeEncoding.exchange(0, std::memory_order_relaxed));
        // Every form it has is made: nothing more is read from the message.
        if (m_formsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
            letGoOfMessage();
    });
    return form.frame;
}

QSharedPointer<const NetworkMessage> SharedOutgoingMessage::failureFormOf(const NetworkMessage &message)
{
    // What did not happen is not announced; an event goes nowhere.
    if (!message.isResponse())
        return {};
    const auto &response = static_cast<const client_server_protocol::Response &>(message);
    // A chunk tells its outcome in a field of its own: one refused stays so, one answered as written becomes an
    // unknown error, which never reads as a stored chunk.
    if (message.type() == client_server_protocol::NetworkMessageType::AppendAttachmentChunkResponse) {
        const auto &chunk = static_cast<const client_server_protocol::AppendAttachmentChunkResponse &>(message);
        if (chunk.chunkError().value() != AppendAttachmentChunkError::NoError)
            return QSharedPointer<const NetworkMessage>(message.clone());
        return QSharedPointer<const NetworkMessage>(new client_server_protocol::AppendAttachmentChunkResponse(
            chunk.requestId(), chunk.attachmentId(), AppendAttachmentChunkError::UnknownError));
    }
    // A refusal stays what it was.
    if (response.error().errorCode() != 0)
        return QSharedPointer<const NetworkMessage>(message.clone());
    const client_server_protocol::ResponseError failure = client_server_protocol::ResponseError::storageFailure();
    if (QSharedPointer<const NetworkMessage> form = response.withError(failure))
        return form;
    // An answer that carries no error: the client learns of the failure in the general way.
    return QSharedPointer<const NetworkMessage>(new client_server_protocol::ServerErrorEvent(failure.errorText()));
}
