#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Gives an attachment a new file name.
class RenameAttachmentRequest : public Request
{
#define RenameAttachmentRequest_FIELDS(F)                                                                              \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(QString, attachmentFileName, {}, Value)
    TESMAR_REQUEST_FIELDS(RenameAttachmentRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(RenameAttachmentRequest)
TESMAR_ERROR_RESPONSE(RenameAttachmentRequest, RenameAttachmentResponse)

// Confirms a new file name; an error when the attachment does not exist, the name is empty or the request was
// refused.
class RenameAttachmentResponse : public Response
{
#define RenameAttachmentResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(RenameAttachmentResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(RenameAttachmentResponse)

} // namespace client_server_protocol
