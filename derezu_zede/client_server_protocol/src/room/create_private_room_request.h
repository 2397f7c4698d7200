#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Opens a private room (a private chat) between the requester and another user.
class CreatePrivateRoomRequest : public Request
{
public:
    CreatePrivateRoomRequest(); // the null request
    CreatePrivateRoomRequest(quint32 requestId, qint64 userId);

    // The other participant of the private room.
    qint64 userId() const { return m_userId; }

    static CreatePrivateRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePrivateRoomRequest)

} // namespace client_server_protocol
