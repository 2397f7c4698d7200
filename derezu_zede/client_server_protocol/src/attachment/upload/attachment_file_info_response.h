#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Whether an attachment's file is in the store and how many bytes it holds. There is no error slot: an
// unknown attachment reads as no file of 0 bytes.
class AttachmentFileInfoResponse : public Response
{
public:
    AttachmentFileInfoResponse(); // the null response
    AttachmentFileInfoResponse(quint32 requestId, qint64 attachmentId, bool isFileExistOnServer,
                               qint64 uploadedPartSize);

    qint64 attachmentId() const { return m_attachmentId; }
    bool isFileExistOnServer() const { return m_isFileExistOnServer; }
    qint64 uploadedPartSize() const { return m_uploadedPartSize; }

    static AttachmentFileInfoResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    bool m_isFileExistOnServer = false;
    qint64 m_uploadedPartSize = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentFileInfoResponse)

} // namespace client_server_protocol
