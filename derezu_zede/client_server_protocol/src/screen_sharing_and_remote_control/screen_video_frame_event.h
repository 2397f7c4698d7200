#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// A frame of a shared screen for a viewer in the room.
class ScreenVideoFrameEvent : public NetworkMessage
{
public:
    ScreenVideoFrameEvent(); // the null event
    ScreenVideoFrameEvent(qint64 roomId, qint64 screenPublisherUserId, const QByteArray &screenVideoFrameData);

    qint64 roomId() const { return m_roomId; }
    qint64 screenPublisherUserId() const { return m_screenPublisherUserId; }
    const QByteArray &screenVideoFrameData() const { return m_screenVideoFrameData; }

    static ScreenVideoFrameEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_screenPublisherUserId = 0;
    QByteArray m_screenVideoFrameData;
};

TESMAR_NETWORK_MESSAGE_CLASS(ScreenVideoFrameEvent)

} // namespace client_server_protocol
