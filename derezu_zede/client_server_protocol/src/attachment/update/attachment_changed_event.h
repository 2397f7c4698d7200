#pragma once

#include "attachment.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// An attachment record after a change of its state, checksum, name, text message or thumbnail flag; sent to the
// connections of the users of the attachment's room.
class AttachmentChangedEvent : public NetworkMessage
{
public:
    AttachmentChangedEvent(); // the null event
    explicit AttachmentChangedEvent(const Attachment &attachment);

    const Attachment &attachment() const { return m_attachment; }

    static AttachmentChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    Attachment m_attachment;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChangedEvent)

} // namespace client_server_protocol
