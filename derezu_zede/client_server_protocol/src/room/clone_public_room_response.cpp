/*
 * Builds the answer to a clone request in its two forms, refused or done, and its codec.
 */
#include "clone_public_room_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The created room id keeps its default of -1.
ClonePublicRoomResponse::ClonePublicRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::ClonePublicRoomResponse, requestId, error)
{
}

// The default-constructed error stands for success.
ClonePublicRoomResponse::ClonePublicRoomResponse(quint32 requestId, qint64 createdRoomId)
    : Response(NetworkMessageType::ClonePublicRoomResponse, requestId, ResponseError())
    , m_createdRoomId(createdRoomId)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ClonePublicRoomResponse)

} // namespace client_server_protocol
