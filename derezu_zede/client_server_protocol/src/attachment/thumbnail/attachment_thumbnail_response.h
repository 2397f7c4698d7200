#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// An attachment's thumbnail image as it was stored, or the error (and no image) when none can be read.
class AttachmentThumbnailResponse : public Response
{
public:
    AttachmentThumbnailResponse(); // the null response
    AttachmentThumbnailResponse(quint32 requestId, const ResponseError &error, qint64 attachmentId,
                                const QByteArray &thumbnailImageData);

    qint64 attachmentId() const { return m_attachmentId; }
    const QByteArray &thumbnailImageData() const { return m_thumbnailImageData; }

    static AttachmentThumbnailResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The image by its length only.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    QByteArray m_thumbnailImageData;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentThumbnailResponse)

} // namespace client_server_protocol
