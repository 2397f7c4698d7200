#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Asks the publisher of a shared screen in the room for a key frame.
class KeyFrameForScreenSharingRequiredEvent : public NetworkMessage
{
public:
    KeyFrameForScreenSharingRequiredEvent(); // the null event: room -1
    explicit KeyFrameForScreenSharingRequiredEvent(qint64 roomId);

    qint64 roomId() const { return m_roomId; }

    static KeyFrameForScreenSharingRequiredEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
};

TESMAR_NETWORK_MESSAGE_CLASS(KeyFrameForScreenSharingRequiredEvent)

} // namespace client_server_protocol
