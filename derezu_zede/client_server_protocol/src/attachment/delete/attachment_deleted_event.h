#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// An attachment record was deleted; sent to the connections of the users of the attachment's room.
class AttachmentDeletedEvent : public NetworkMessage
{
public:
    AttachmentDeletedEvent(); // the null event
    explicit AttachmentDeletedEvent(qint64 attachmentId);

    qint64 attachmentId() const { return m_attachmentId; }

    static AttachmentDeletedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentDeletedEvent)

} // namespace client_server_protocol
