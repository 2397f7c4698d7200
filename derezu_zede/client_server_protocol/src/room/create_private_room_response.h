#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the created private room, or an error with -1.
class CreatePrivateRoomResponse : public Response
{
public:
    CreatePrivateRoomResponse(quint32 requestId, const ResponseError &error); // created room id -1

    CreatePrivateRoomResponse(quint32 requestId, qint64 createdRoomId); // success

#define CreatePrivateRoomResponse_FIELDS(F)                                                                            \
    /* Optional on the wire: a missing or mistyped id reads as -1 without failing the response. */                     \
    F(qint64, createdRoomId, {-1}, Value, Lenient(-1))
    TESMAR_RESPONSE_FIELDS(CreatePrivateRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePrivateRoomResponse)

} // namespace client_server_protocol
