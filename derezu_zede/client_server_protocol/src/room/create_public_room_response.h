#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the created public room, or an error with -1.
class CreatePublicRoomResponse : public Response
{
public:
    CreatePublicRoomResponse(quint32 requestId, const ResponseError &error); // created room id -1

    CreatePublicRoomResponse(quint32 requestId, qint64 createdRoomId); // success

#define CreatePublicRoomResponse_FIELDS(F) F(qint64, createdRoomId, {-1}, Value)
    TESMAR_RESPONSE_FIELDS(CreatePublicRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePublicRoomResponse)

} // namespace client_server_protocol
