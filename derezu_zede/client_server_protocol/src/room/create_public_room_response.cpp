#include "create_public_room_response.h"

#include "message_fields.h"

namespace client_server_protocol {

CreatePublicRoomResponse::CreatePublicRoomResponse()
    : Response(NetworkMessageType::CreatePublicRoomResponse)
{
}

CreatePublicRoomResponse::CreatePublicRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::CreatePublicRoomResponse, requestId, error)
{
}

CreatePublicRoomResponse::CreatePublicRoomResponse(quint32 requestId, qint64 createdRoomId)
    : Response(NetworkMessageType::CreatePublicRoomResponse, requestId, ResponseError())
    , m_createdRoomId(createdRoomId)
{
}

CreatePublicRoomResponse::CreatePublicRoomResponse(quint32 requestId, const ResponseError &error, qint64 createdRoomId)
    : Response(NetworkMessageType::CreatePublicRoomResponse, requestId, error)
    , m_createdRoomId(createdRoomId)
{
}

auto CreatePublicRoomResponse::wireFields()
{
    return messageFields(field<"m_createdRoomId">(&CreatePublicRoomResponse::m_createdRoomId));
}

TESMAR_MESSAGE_CODEC(CreatePublicRoomResponse)

} // namespace client_server_protocol
