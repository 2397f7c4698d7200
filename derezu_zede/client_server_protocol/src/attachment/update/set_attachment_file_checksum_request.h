#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// Stores the SHA-1 digest the client computed over the whole file, against which the server checks the upload.
class SetAttachmentFileChecksumRequest : public Request
{
#define SetAttachmentFileChecksumRequest_FIELDS(F)                                                                     \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(QByteArray, attachmentFileChecksum, {}, Value)
    TESMAR_REQUEST_FIELDS(SetAttachmentFileChecksumRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentFileChecksumRequest)
TESMAR_ERROR_RESPONSE(SetAttachmentFileChecksumRequest, SetAttachmentFileChecksumResponse)

// Confirms the stored checksum; an error when the attachment does not exist, already has a checksum or the
// request was refused.
class SetAttachmentFileChecksumResponse : public Response
{
#define SetAttachmentFileChecksumResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetAttachmentFileChecksumResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentFileChecksumResponse)

} // namespace client_server_protocol
