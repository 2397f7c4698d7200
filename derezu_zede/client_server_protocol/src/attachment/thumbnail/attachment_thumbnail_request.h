#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the stored thumbnail image of an attachment.
class AttachmentThumbnailRequest : public Request
{
public:
    AttachmentThumbnailRequest(); // the null request
    AttachmentThumbnailRequest(quint32 requestId, qint64 attachmentId);

    qint64 attachmentId() const { return m_attachmentId; }

    static AttachmentThumbnailRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentThumbnailRequest)

} // namespace client_server_protocol
