#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Grants or takes a member's moderator role in a public room.
class SetPublicRoomModeratorRequest : public Request
{
#define SetPublicRoomModeratorRequest_FIELDS(F)                                                                        \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, targetUserId, {}, Value)                                                                                 \
    F(bool, isModerator, {}, Value)
    TESMAR_REQUEST_FIELDS(SetPublicRoomModeratorRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPublicRoomModeratorRequest)
TESMAR_ERROR_RESPONSE(SetPublicRoomModeratorRequest, SetPublicRoomModeratorResponse)

// Confirms the role change, or carries why it was refused.
class SetPublicRoomModeratorResponse : public Response
{
#define SetPublicRoomModeratorResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetPublicRoomModeratorResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPublicRoomModeratorResponse)

} // namespace client_server_protocol
