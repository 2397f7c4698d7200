/*
 * Builds the answer to a text message update in its failed and successful forms, and generates its
 * codec from the header's field list.
 */
#include "update_text_message_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The id is not set here, so it keeps the field list's default.
UpdateTextMessageResponse::UpdateTextMessageResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::UpdateTextMessageResponse, requestId, error)
{
}

UpdateTextMessageResponse::UpdateTextMessageResponse(quint32 requestId, qint64 updatedTextMessageId)
    : Response(NetworkMessageType::UpdateTextMessageResponse, requestId, ResponseError())
    , m_updatedTextMessageId(updatedTextMessageId)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UpdateTextMessageResponse)

} // namespace client_server_protocol
