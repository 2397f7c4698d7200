#include "create_private_room_response.h"

#include "message_fields.h"

namespace client_server_protocol {

CreatePrivateRoomResponse::CreatePrivateRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::CreatePrivateRoomResponse, requestId, error)
{
}

CreatePrivateRoomResponse::CreatePrivateRoomResponse(quint32 requestId, qint64 createdRoomId)
    : Response(NetworkMessageType::CreatePrivateRoomResponse, requestId, ResponseError())
    , m_createdRoomId(createdRoomId)
{
}

auto CreatePrivateRoomResponse::wireFields()
{
    // The id is optional on the wire: a missing or mistyped id reads as -1 without failing the response.
    return messageFields(
        whenReadable(field<"m_createdRoomId">(&CreatePrivateRoomResponse::m_createdRoomId).orElse(qint64(-1))));
}

TESMAR_MESSAGE_CODEC(CreatePrivateRoomResponse)

} // namespace client_server_protocol
