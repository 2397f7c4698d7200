#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches whether members may leave a public room by themselves.
class SetCanUsersSelfRemoveFromRoomRequest : public Request
{
public:
    SetCanUsersSelfRemoveFromRoomRequest(); // the null request
    SetCanUsersSelfRemoveFromRoomRequest(quint32 requestId, qint64 roomId, bool canUsersSelfRemoveFromRoom);

    qint64 roomId() const { return m_roomId; }
    bool canUsersSelfRemoveFromRoom() const { return m_canUsersSelfRemoveFromRoom; }

    static SetCanUsersSelfRemoveFromRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    bool m_canUsersSelfRemoveFromRoom = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfRemoveFromRoomRequest)

// Confirms the switch, or carries why it was refused.
class SetCanUsersSelfRemoveFromRoomResponse : public Response
{
public:
    SetCanUsersSelfRemoveFromRoomResponse(); // the null response
    SetCanUsersSelfRemoveFromRoomResponse(quint32 requestId, const ResponseError &error);

    static SetCanUsersSelfRemoveFromRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfRemoveFromRoomResponse)

} // namespace client_server_protocol
