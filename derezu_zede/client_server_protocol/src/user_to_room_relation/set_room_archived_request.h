#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the requester's own archived flag of one of its rooms.
class SetRoomArchivedRequest : public Request
{
#define SetRoomArchivedRequest_FIELDS(F)                                                                               \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(bool, isRoomArchived, {}, Value, Required, RoomFlagWire)
    TESMAR_REQUEST_FIELDS(SetRoomArchivedRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomArchivedRequest)
TESMAR_ERROR_RESPONSE(SetRoomArchivedRequest, SetRoomArchivedResponse)

// Confirms the flag, or carries why it was refused.
class SetRoomArchivedResponse : public Response
{
#define SetRoomArchivedResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetRoomArchivedResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomArchivedResponse)

} // namespace client_server_protocol
