#pragma once

#include "attachment_state.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the state of an attachment's transfer or checksum check, as the client sees it.
class UpdateAttachmentStateRequest : public Request
{
#define UpdateAttachmentStateRequest_FIELDS(F)                                                                         \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(AttachmentState, attachmentState, {}, Name)
    TESMAR_REQUEST_FIELDS(UpdateAttachmentStateRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateAttachmentStateRequest)
TESMAR_ERROR_RESPONSE(UpdateAttachmentStateRequest, UpdateAttachmentStateResponse)

// Confirms a state change; an error when the attachment does not exist, is already ready for download or the
// request was refused.
class UpdateAttachmentStateResponse : public Response
{
#define UpdateAttachmentStateResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(UpdateAttachmentStateResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateAttachmentStateResponse)

} // namespace client_server_protocol
