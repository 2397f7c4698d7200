/*
 * Builds the refused answer and a codec without an error slot.
 */
#include "init_connection_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The status keeps its UnknownError default, the only sign of failure that travels.
InitConnectionResponse::InitConnectionResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::InitConnectionResponse, requestId, error)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(InitConnectionResponse, WithoutErrorSlot())

} // namespace client_server_protocol
