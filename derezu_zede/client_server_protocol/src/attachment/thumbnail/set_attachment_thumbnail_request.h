#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// Stores the thumbnail image of an attachment, as it is sent.
class SetAttachmentThumbnailRequest : public Request
{
    // The debug text shows the image by its length only.
#define SetAttachmentThumbnailRequest_FIELDS(F)                                                                        \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(QByteArray, thumbnailImageData, {}, Length)
    TESMAR_REQUEST_FIELDS(SetAttachmentThumbnailRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentThumbnailRequest)
TESMAR_ERROR_RESPONSE(SetAttachmentThumbnailRequest, SetAttachmentThumbnailResponse)

// Confirms a stored thumbnail, or carries why the request was refused.
class SetAttachmentThumbnailResponse : public Response
{
#define SetAttachmentThumbnailResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetAttachmentThumbnailResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentThumbnailResponse)

} // namespace client_server_protocol
