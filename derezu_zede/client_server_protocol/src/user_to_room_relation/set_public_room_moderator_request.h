#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Grants or takes a member's moderator role in a public room.
class SetPublicRoomModeratorRequest : public Request
{
public:
    SetPublicRoomModeratorRequest(); // the null request
    SetPublicRoomModeratorRequest(quint32 requestId, qint64 roomId, qint64 targetUserId, bool isModerator);

    qint64 roomId() const { return m_roomId; }
    qint64 targetUserId() const { return m_targetUserId; }
    bool isModerator() const { return m_isModerator; }

    static SetPublicRoomModeratorRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_targetUserId = 0;
    bool m_isModerator = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPublicRoomModeratorRequest)

// Confirms the role change, or carries why it was refused.
class SetPublicRoomModeratorResponse : public Response
{
public:
    SetPublicRoomModeratorResponse(); // the null response
    SetPublicRoomModeratorResponse(quint32 requestId, const ResponseError &error);

    static SetPublicRoomModeratorResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPublicRoomModeratorResponse)

} // namespace client_server_protocol
