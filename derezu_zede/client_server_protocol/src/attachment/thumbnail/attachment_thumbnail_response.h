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

public:
    // The failure form: the error, no image and attachment id 0, for a request that is not known. The answer to a
    // known request repeats its attachment, failures too: its handler and withError give that.
    AttachmentThumbnailResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::AttachmentThumbnailResponse, requestId, error)
    {
    }
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentThumbnailResponse)

} // namespace client_server_protocol
