#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches whether members may leave a public room by themselves.
class SetCanUsersSelfRemoveFromRoomRequest : public Request
{
#define SetCanUsersSelfRemoveFromRoomRequest_FIELDS(F)                                                                 \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(bool, canUsersSelfRemoveFromRoom, {}, Value)
    TESMAR_REQUEST_FIELDS(SetCanUsersSelfRemoveFromRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfRemoveFromRoomRequest)

// Confirms the switch, or carries why it was refused.
class SetCanUsersSelfRemoveFromRoomResponse : public Response
{
#define SetCanUsersSelfRemoveFromRoomResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetCanUsersSelfRemoveFromRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfRemoveFromRoomResponse)

} // namespace client_server_protocol
