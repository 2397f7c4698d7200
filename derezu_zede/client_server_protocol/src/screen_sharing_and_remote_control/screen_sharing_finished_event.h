#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells a room that a user stopped sharing the screen.
class ScreenSharingFinishedEvent : public NetworkMessage
{
public:
    ScreenSharingFinishedEvent(); // the null event
    ScreenSharingFinishedEvent(qint64 roomId, qint64 screenPublisherUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 screenPublisherUserId() const { return m_screenPublisherUserId; }

    static ScreenSharingFinishedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_screenPublisherUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(ScreenSharingFinishedEvent)

} // namespace client_server_protocol
