#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// An attachment's thumbnail image as it was stored, or the error (and no image) when none can be read.
class AttachmentThumbnailResponse : public Response
{
    // The debug text shows the image by its length only.
#define AttachmentThumbnailResponse_FIELDS(F)                                                                          \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(QByteArray, thumbnailImageData, {}, Length)
    TESMAR_RESPONSE_FIELDS(AttachmentThumbnailResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentThumbnailResponse)

} // namespace client_server_protocol
