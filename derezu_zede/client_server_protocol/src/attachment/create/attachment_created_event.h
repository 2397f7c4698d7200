#pragma once

#include "attachment.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A new attachment record; sent to the connections of the users of the attachment's room.
class AttachmentCreatedEvent : public NetworkMessage
{
public:
    AttachmentCreatedEvent(); // the null event
    explicit AttachmentCreatedEvent(const Attachment &attachment);

    const Attachment &attachment() const { return m_attachment; }

    static AttachmentCreatedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    Attachment m_attachment;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentCreatedEvent)

} // namespace client_server_protocol
