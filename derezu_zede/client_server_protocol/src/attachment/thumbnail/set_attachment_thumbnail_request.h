#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// Stores the thumbnail image of an attachment, as it is sent.
class SetAttachmentThumbnailRequest : public Request
{
public:
    SetAttachmentThumbnailRequest(); // the null request
    SetAttachmentThumbnailRequest(quint32 requestId, qint64 attachmentId, const QByteArray &thumbnailImageData);

    qint64 attachmentId() const { return m_attachmentId; }
    const QByteArray &thumbnailImageData() const { return m_thumbnailImageData; }

    static SetAttachmentThumbnailRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The image by its length only.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    QByteArray m_thumbnailImageData;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentThumbnailRequest)

// Confirms a stored thumbnail, or carries why the request was refused.
class SetAttachmentThumbnailResponse : public Response
{
public:
    SetAttachmentThumbnailResponse(); // the null response
    SetAttachmentThumbnailResponse(quint32 requestId, const ResponseError &error);

    static SetAttachmentThumbnailResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentThumbnailResponse)

} // namespace client_server_protocol
