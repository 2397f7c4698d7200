/*
 * Codes the request that replaces a member's set in one room, and its response. Reading and
 * writing share wireFields(), so both use the order user id, room id, set; the text is built
 * separately because its order differs.
 */
#include "set_personal_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

// Supplies just wireFields(); the three methods that follow are written by hand. toString()
// repeats this MessageForm, so change both together.
TESMAR_WIRE_FIELDS_FROM_LIST(SetPersonalRoomPermissionsRequest, MessageForm{.requestIdLabel = nullptr})

SetPersonalRoomPermissionsRequest SetPersonalRoomPermissionsRequest::fromArgs(const ArgList &args)
{
    return decodeMessage<SetPersonalRoomPermissionsRequest>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
}

ArgList SetPersonalRoomPermissionsRequest::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString SetPersonalRoomPermissionsRequest::toString() const
{
    // The user comes first on the wire, the room first in the text.
    ToStringBuilder builder = messageTextBuilder(*this, MessageForm{.requestIdLabel = nullptr});
    builder.add(QStringLiteral("m_roomId"), QString::number(m_roomId));
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    builder.add(QStringLiteral("m_personalRoomPermissions.toString()"), m_personalRoomPermissions.toString());
    return builder.toString();
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPersonalRoomPermissionsResponse)

} // namespace client_server_protocol
