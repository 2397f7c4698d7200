#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Opens a private room (a private chat) between the requester and another user.
class CreatePrivateRoomRequest : public Request
{
#define CreatePrivateRoomRequest_FIELDS(F)                                                                             \
    /* The other participant of the private room. */                                                                   \
    F(qint64, userId, {}, Value)
    TESMAR_REQUEST_FIELDS(CreatePrivateRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePrivateRoomRequest)
TESMAR_ERROR_RESPONSE(CreatePrivateRoomRequest, CreatePrivateRoomResponse)

} // namespace client_server_protocol
