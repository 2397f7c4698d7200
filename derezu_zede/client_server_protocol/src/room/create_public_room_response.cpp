/*
 * Builds the answer to a public room request, either an error or the new room's id, and its codec.
 */
#include "create_public_room_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// Leaves the created room id at its default of -1.
CreatePublicRoomResponse::CreatePublicRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::CreatePublicRoomResponse, requestId, error)
{
}

CreatePublicRoomResponse::CreatePublicRoomResponse(quint32 requestId, qint64 createdRoomId)
    : Response(NetworkMessageType::CreatePublicRoomResponse, requestId, ResponseError())
    , m_createdRoomId(createdRoomId)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreatePublicRoomResponse)

} // namespace client_server_protocol
