/*
 * Builds the answer to a message creation in its failed and successful forms and defines their
 * shared codec.
 */
#include "create_text_message_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The id is not set here, so the -1 from the field list stands.
CreateTextMessageResponse::CreateTextMessageResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::CreateTextMessageResponse, requestId, error)
{
}

CreateTextMessageResponse::CreateTextMessageResponse(quint32 requestId, qint64 createdTextMessageId)
    : Response(NetworkMessageType::CreateTextMessageResponse, requestId, ResponseError())
    , m_createdTextMessageId(createdTextMessageId)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreateTextMessageResponse)

} // namespace client_server_protocol
