#include "clone_public_room_response.h"

#include "message_fields.h"

namespace client_server_protocol {

ClonePublicRoomResponse::ClonePublicRoomResponse()
    : Response(NetworkMessageType::ClonePublicRoomResponse)
{
}

ClonePublicRoomResponse::ClonePublicRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::ClonePublicRoomResponse, requestId, error)
{
}

ClonePublicRoomResponse::ClonePublicRoomResponse(quint32 requestId, qint64 createdRoomId)
    : Response(NetworkMessageType::ClonePublicRoomResponse, requestId, ResponseError())
    , m_createdRoomId(createdRoomId)
{
}

ClonePublicRoomResponse::ClonePublicRoomResponse(quint32 requestId, const ResponseError &error, qint64 createdRoomId)
    : Response(NetworkMessageType::ClonePublicRoomResponse, requestId, error)
    , m_createdRoomId(createdRoomId)
{
}

auto ClonePublicRoomResponse::wireFields()
{
    return messageFields(field<"m_createdRoomId">(&ClonePublicRoomResponse::m_createdRoomId));
}

TESMAR_MESSAGE_CODEC(ClonePublicRoomResponse)

} // namespace client_server_protocol
