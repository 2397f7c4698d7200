#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Whether an attachment's file is in the store and how many bytes it holds. There is no error slot: an
// unknown attachment reads as no file of 0 bytes.
class AttachmentFileInfoResponse : public Response
{
#define AttachmentFileInfoResponse_FIELDS(F)                                                                           \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(bool, isFileExistOnServer, {}, Value)                                                                            \
    F(qint64, uploadedPartSize, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(AttachmentFileInfoResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentFileInfoResponse)

} // namespace client_server_protocol
