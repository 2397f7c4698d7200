/*
 * Generates the codec of the response and defines its failure constructor, which leaves the list
 * of room ids at its empty default.
 */
#include "add_user_to_public_rooms_response.h"

#include "message_fields.h"

namespace client_server_protocol {

AddUserToPublicRoomsResponse::AddUserToPublicRoomsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::AddUserToPublicRoomsResponse, requestId, error)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AddUserToPublicRoomsResponse)

} // namespace client_server_protocol
