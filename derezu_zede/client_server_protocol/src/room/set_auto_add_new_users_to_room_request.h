#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches whether new user accounts join a public room at once.
class SetAutoAddNewUsersToRoomRequest : public Request
{
#define SetAutoAddNewUsersToRoomRequest_FIELDS(F)                                                                      \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(bool, autoAddNewUsersToRoom, {}, Value)
    TESMAR_REQUEST_FIELDS(SetAutoAddNewUsersToRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAutoAddNewUsersToRoomRequest)

// Confirms the switch, or carries why it was refused.
class SetAutoAddNewUsersToRoomResponse : public Response
{
#define SetAutoAddNewUsersToRoomResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetAutoAddNewUsersToRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAutoAddNewUsersToRoomResponse)

} // namespace client_server_protocol
