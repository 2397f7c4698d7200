#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the room created as a clone, or an error with -1.
class ClonePublicRoomResponse : public Response
{
public:
    ClonePublicRoomResponse(quint32 requestId, const ResponseError &error); // created room id -1

    ClonePublicRoomResponse(quint32 requestId, qint64 createdRoomId); // success

#define ClonePublicRoomResponse_FIELDS(F) F(qint64, createdRoomId, {-1}, Value)
    TESMAR_RESPONSE_FIELDS(ClonePublicRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(ClonePublicRoomResponse)

} // namespace client_server_protocol
