#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Makes a user a member of a public room.
class AddUserToPublicRoomRequest : public Request
{
#define AddUserToPublicRoomRequest_FIELDS(F)                                                                           \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)
    TESMAR_REQUEST_FIELDS(AddUserToPublicRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomRequest)
TESMAR_ERROR_RESPONSE(AddUserToPublicRoomRequest, AddUserToPublicRoomResponse)

// Confirms the new membership, or carries why it was refused.
class AddUserToPublicRoomResponse : public Response
{
#define AddUserToPublicRoomResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(AddUserToPublicRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomResponse)

} // namespace client_server_protocol
