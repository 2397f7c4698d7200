#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the stored thumbnail image of an attachment.
class AttachmentThumbnailRequest : public Request
{
#define AttachmentThumbnailRequest_FIELDS(F) F(qint64, attachmentId, {}, Value)
    TESMAR_REQUEST_FIELDS(AttachmentThumbnailRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentThumbnailRequest)

} // namespace client_server_protocol
