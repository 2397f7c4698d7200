#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Deletes a text message. Built by clients and by the web API; the attachment deletion builds one with request
// id 0 only to ask whether the user may delete the message that held the attachment.
class DeleteTextMessageRequest : public Request
{
#define DeleteTextMessageRequest_FIELDS(F) F(qint64, textMessageId, {}, Value)
    TESMAR_REQUEST_FIELDS(DeleteTextMessageRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteTextMessageRequest)
TESMAR_ERROR_RESPONSE(DeleteTextMessageRequest, DeleteTextMessageResponse)

// Confirms a deletion; an error when the request was refused.
class DeleteTextMessageResponse : public Response
{
#define DeleteTextMessageResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(DeleteTextMessageResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteTextMessageResponse)

} // namespace client_server_protocol
