#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Gives a public room a new name.
class RenamePublicRoomRequest : public Request
{
#define RenamePublicRoomRequest_FIELDS(F)                                                                              \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(QString, roomName, {}, Value)
    TESMAR_REQUEST_FIELDS(RenamePublicRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(RenamePublicRoomRequest)
TESMAR_ERROR_RESPONSE(RenamePublicRoomRequest, RenamePublicRoomResponse)

// Confirms a rename, or carries why it was refused.
class RenamePublicRoomResponse : public Response
{
#define RenamePublicRoomResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(RenamePublicRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(RenamePublicRoomResponse)

} // namespace client_server_protocol
