/*
 * Builds the answer to a private room request, as an error or as the id of the new room, and its
 * codec.
 */
#include "create_private_room_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The created room id is not set here and stays -1.
CreatePrivateRoomResponse::CreatePrivateRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::CreatePrivateRoomResponse, requestId, error)
{
}

CreatePrivateRoomResponse::CreatePrivateRoomResponse(quint32 requestId, qint64 createdRoomId)
    : Response(NetworkMessageType::CreatePrivateRoomResponse, requestId, ResponseError())
    , m_createdRoomId(createdRoomId)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreatePrivateRoomResponse)

} // namespace client_server_protocol
