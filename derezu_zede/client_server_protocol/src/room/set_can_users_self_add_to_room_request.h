#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches whether users may join a public room by themselves.
class SetCanUsersSelfAddToRoomRequest : public Request
{
public:
    SetCanUsersSelfAddToRoomRequest(); // the null request
    SetCanUsersSelfAddToRoomRequest(quint32 requestId, qint64 roomId, bool canUsersSelfAddToRoom);

    qint64 roomId() const { return m_roomId; }
    bool canUsersSelfAddToRoom() const { return m_canUsersSelfAddToRoom; }

    static SetCanUsersSelfAddToRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    bool m_canUsersSelfAddToRoom = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfAddToRoomRequest)

// Confirms the switch, or carries why it was refused.
class SetCanUsersSelfAddToRoomResponse : public Response
{
public:
    SetCanUsersSelfAddToRoomResponse(); // the null response
    SetCanUsersSelfAddToRoomResponse(quint32 requestId, const ResponseError &error);

    static SetCanUsersSelfAddToRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfAddToRoomResponse)

} // namespace client_server_protocol
