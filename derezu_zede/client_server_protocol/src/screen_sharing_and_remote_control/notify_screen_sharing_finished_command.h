#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// The publisher's client ends its screen share in a room; the server answers nothing, withdraws the
// remote-control grants the sending session made there and tells the room.
class NotifyScreenSharingFinishedCommand : public NetworkMessage
{
public:
    NotifyScreenSharingFinishedCommand(); // the null command
    explicit NotifyScreenSharingFinishedCommand(qint64 roomId);

    qint64 roomId() const { return m_roomId; }

    static NotifyScreenSharingFinishedCommand fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(NotifyScreenSharingFinishedCommand)

} // namespace client_server_protocol
