#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches whether new user accounts join a public room at once.
class SetAutoAddNewUsersToRoomRequest : public Request
{
public:
    SetAutoAddNewUsersToRoomRequest(); // the null request
    SetAutoAddNewUsersToRoomRequest(quint32 requestId, qint64 roomId, bool autoAddNewUsersToRoom);

    qint64 roomId() const { return m_roomId; }
    bool autoAddNewUsersToRoom() const { return m_autoAddNewUsersToRoom; }

    static SetAutoAddNewUsersToRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    bool m_autoAddNewUsersToRoom = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAutoAddNewUsersToRoomRequest)

// Confirms the switch, or carries why it was refused.
class SetAutoAddNewUsersToRoomResponse : public Response
{
public:
    SetAutoAddNewUsersToRoomResponse(); // the null response
    SetAutoAddNewUsersToRoomResponse(quint32 requestId, const ResponseError &error);

    static SetAutoAddNewUsersToRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAutoAddNewUsersToRoomResponse)

} // namespace client_server_protocol
