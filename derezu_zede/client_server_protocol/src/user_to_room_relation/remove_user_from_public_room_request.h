#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Ends a user's membership in a public room.
class RemoveUserFromPublicRoomRequest : public Request
{
public:
    RemoveUserFromPublicRoomRequest(); // the null request
    RemoveUserFromPublicRoomRequest(quint32 requestId, qint64 userId, qint64 roomId);

    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }

    static RemoveUserFromPublicRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    qint64 m_roomId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoveUserFromPublicRoomRequest)

// Confirms the removal, or carries why it was refused.
class RemoveUserFromPublicRoomResponse : public Response
{
public:
    RemoveUserFromPublicRoomResponse(); // the null response
    RemoveUserFromPublicRoomResponse(quint32 requestId, const ResponseError &error);

    static RemoveUserFromPublicRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoveUserFromPublicRoomResponse)

} // namespace client_server_protocol
