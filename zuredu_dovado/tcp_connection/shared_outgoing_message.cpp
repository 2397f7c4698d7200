#include "shared_outgoing_message.h"

#include "data_frame.h"
#include "network_message.h"

using client_server_protocol::NetworkMessage;

std::atomic<qint64> SharedOutgoingMessage::s_totalEncodedBytes{0};

SharedOutgoingMessage::SharedOutgoingMessage(QSharedPointer<const NetworkMessage> message)
    : m_message(std::move(message))
{
}

const QByteArray &SharedOutgoingMessage::frame(bool allowCompression) const
{
    Form &form = m_forms[allowCompression ? 1 : 0];
    std::call_once(form.once, [this, &form, allowCompression] {
        form.frame = DataFrame(m_message->toByteArray(allowCompression)).toByteArray();
        addEncodedBytes(form.frame.size());
    });
    return form.frame;
}
