#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces the basic permissions of public rooms with a complete new set.
class SetBasicPublicRoomPermissionsRequest : public Request
{
public:
    SetBasicPublicRoomPermissionsRequest(); // the null request
    SetBasicPublicRoomPermissionsRequest(quint32 requestId, const RoomPermissions &basicPublicRoomPermissions);

    const RoomPermissions &basicPublicRoomPermissions() const { return m_basicPublicRoomPermissions; }

    static SetBasicPublicRoomPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomPermissions m_basicPublicRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPublicRoomPermissionsRequest)

// Confirms that the new set is stored, or tells why it is not.
class SetBasicPublicRoomPermissionsResponse : public Response
{
public:
    SetBasicPublicRoomPermissionsResponse(); // the null response
    SetBasicPublicRoomPermissionsResponse(quint32 requestId, const ResponseError &error);

    static SetBasicPublicRoomPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPublicRoomPermissionsResponse)

} // namespace client_server_protocol
