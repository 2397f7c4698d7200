#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces the basic permissions of private rooms with a complete new set.
class SetBasicPrivateRoomPermissionsRequest : public Request
{
public:
    SetBasicPrivateRoomPermissionsRequest(); // the null request
    SetBasicPrivateRoomPermissionsRequest(quint32 requestId, const RoomPermissions &basicPrivateRoomPermissions);

    const RoomPermissions &basicPrivateRoomPermissions() const { return m_basicPrivateRoomPermissions; }

    static SetBasicPrivateRoomPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomPermissions m_basicPrivateRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPrivateRoomPermissionsRequest)

// Confirms that the new set is stored, or tells why it is not.
class SetBasicPrivateRoomPermissionsResponse : public Response
{
public:
    SetBasicPrivateRoomPermissionsResponse(); // the null response
    SetBasicPrivateRoomPermissionsResponse(quint32 requestId, const ResponseError &error);

    static SetBasicPrivateRoomPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol
