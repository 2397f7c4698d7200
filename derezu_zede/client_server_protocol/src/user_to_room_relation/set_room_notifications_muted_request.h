#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the requester's own notifications-muted flag of one of its rooms.
class SetRoomNotificationsMutedRequest : public Request
{
#define SetRoomNotificationsMutedRequest_FIELDS(F)                                                                     \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(bool, isRoomNotificationsMuted, {}, Value, Required, RoomFlagWire)
    TESMAR_REQUEST_FIELDS(SetRoomNotificationsMutedRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomNotificationsMutedRequest)
TESMAR_ERROR_RESPONSE(SetRoomNotificationsMutedRequest, SetRoomNotificationsMutedResponse)

// Confirms the flag, or carries why it was refused.
class SetRoomNotificationsMutedResponse : public Response
{
#define SetRoomNotificationsMutedResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetRoomNotificationsMutedResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomNotificationsMutedResponse)

} // namespace client_server_protocol
