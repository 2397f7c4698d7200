#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches whether users may join a public room by themselves.
class SetCanUsersSelfAddToRoomRequest : public Request
{
#define SetCanUsersSelfAddToRoomRequest_FIELDS(F)                                                                      \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(bool, canUsersSelfAddToRoom, {}, Value)
    TESMAR_REQUEST_FIELDS(SetCanUsersSelfAddToRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfAddToRoomRequest)

// Confirms the switch, or carries why it was refused.
class SetCanUsersSelfAddToRoomResponse : public Response
{
#define SetCanUsersSelfAddToRoomResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetCanUsersSelfAddToRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetCanUsersSelfAddToRoomResponse)

} // namespace client_server_protocol
