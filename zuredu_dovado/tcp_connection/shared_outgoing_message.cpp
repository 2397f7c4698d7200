#include "shared_outgoing_message.h"

#include "data_frame.h"
#include "network_message.h"
#include "output_budget.h"
#include "pool_call.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QThreadPool>

using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;

std::atomic<qint64> SharedOutgoingMessage::s_totalEncodedBytes{0};

SharedOutgoingMessage::SharedOutgoingMessage(QSharedPointer<const NetworkMessage> message,
                                             std::optional<SocketOutputQueue::LatestKey> latestKey)
    : m_message(std::move(message))
    , m_latestKey(latestKey)
{
}

SharedOutgoingMessage::~SharedOutgoingMessage()
{
    // The last holder lets go of it after every encoding it asked for.
    for (const Form &form : m_forms)
        OutputBudget::release(form.frame.size());
}

SharedOutgoingMessage::Form &SharedOutgoingMessage::formFor(bool allowCompression) const
{
    // Both forms of a type that is never compressed are the same bytes: they are encoded and held once.
    return m_forms[allowCompression && m_message->type().isCompressible() ? 1 : 0];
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
    default:
        return false;
    }
}

void SharedOutgoingMessage::encodeOnPool(const QSharedPointer<SharedOutgoingMessage> &message,
                                         std::function<void()> then)
{
    message->m_isEncoded.store(false, std::memory_order_relaxed);
    TsanAnnotations::release(message.data()); // made on the main thread, encoded on the pool's
    PoolCall::run(
        QThreadPool::globalInstance(), QCoreApplication::instance(),
        [message] {
            TsanAnnotations::acquire(message.data());
            // Both forms: the recipients' choices are their workers' to know, and the frame is shared by all.
            message->frame(false);
            message->frame(true);
            message->m_isEncoded.store(true, std::memory_order_release);
        },
        std::move(then));
}

const QByteArray &SharedOutgoingMessage::frame(bool allowCompression) const
{
    Form &form = formFor(allowCompression);
    std::call_once(form.once, [this, &form, allowCompression] {
        form.frame = DataFrame(m_message->toByteArray(allowCompression)).toByteArray();
        addEncodedBytes(form.frame.size());
        OutputBudget::add(form.frame.size());
    });
    return form.frame;
}
