#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks how much of an attachment's file the server holds, so that an interrupted upload resumes there.
class AttachmentFileInfoRequest : public Request
{
public:
    AttachmentFileInfoRequest(); // the null request
    AttachmentFileInfoRequest(quint32 requestId, qint64 attachmentId);

    qint64 attachmentId() const { return m_attachmentId; }

    static AttachmentFileInfoRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentFileInfoRequest)

} // namespace client_server_protocol
