#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Deletes an attachment record and its file.
class DeleteAttachmentRequest : public Request
{
#define DeleteAttachmentRequest_FIELDS(F) F(qint64, attachmentId, {}, Value)
    TESMAR_REQUEST_FIELDS(DeleteAttachmentRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteAttachmentRequest)
TESMAR_ERROR_RESPONSE(DeleteAttachmentRequest, DeleteAttachmentResponse)

// Confirms a deletion; an error when the attachment does not exist or the request was refused.
class DeleteAttachmentResponse : public Response
{
#define DeleteAttachmentResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(DeleteAttachmentResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteAttachmentResponse)

} // namespace client_server_protocol
