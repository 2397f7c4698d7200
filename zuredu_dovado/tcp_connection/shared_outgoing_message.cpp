#include "shared_outgoing_message.h"

#include "data_frame.h"
#include "network_message.h"
#include "output_budget.h"

using client_server_protocol::NetworkMessage;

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

const QByteArray &SharedOutgoingMessage::frame(bool allowCompression) const
{
    Form &form = m_forms[allowCompression ? 1 : 0];
    std::call_once(form.once, [this, &form, allowCompression] {
        form.frame = DataFrame(m_message->toByteArray(allowCompression)).toByteArray();
        addEncodedBytes(form.frame.size());
        OutputBudget::add(form.frame.size());
    });
    return form.frame;
}
