#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Makes a user a member of a public room.
class AddUserToPublicRoomRequest : public Request
{
public:
    AddUserToPublicRoomRequest(); // the null request
    AddUserToPublicRoomRequest(quint32 requestId, qint64 userId, qint64 roomId);

    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }

    static AddUserToPublicRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    qint64 m_roomId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomRequest)

// Confirms the new membership, or carries why it was refused.
class AddUserToPublicRoomResponse : public Response
{
public:
    AddUserToPublicRoomResponse(); // the null response
    AddUserToPublicRoomResponse(quint32 requestId, const ResponseError &error);

    static AddUserToPublicRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomResponse)

} // namespace client_server_protocol
