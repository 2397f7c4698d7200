#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks how much of an attachment's file the server holds, so that an interrupted upload resumes there.
class AttachmentFileInfoRequest : public Request
{
#define AttachmentFileInfoRequest_FIELDS(F) F(qint64, attachmentId, {}, Value)
    TESMAR_REQUEST_FIELDS(AttachmentFileInfoRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentFileInfoRequest)

} // namespace client_server_protocol
