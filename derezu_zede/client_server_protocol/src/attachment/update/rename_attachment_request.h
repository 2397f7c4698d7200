#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Gives an attachment a new file name.
class RenameAttachmentRequest : public Request
{
public:
    RenameAttachmentRequest(); // the null request
    RenameAttachmentRequest(quint32 requestId, qint64 attachmentId, const QString &attachmentFileName);

    qint64 attachmentId() const { return m_attachmentId; }
    const QString &attachmentFileName() const { return m_attachmentFileName; }

    static RenameAttachmentRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    QString m_attachmentFileName;
};

TESMAR_NETWORK_MESSAGE_CLASS(RenameAttachmentRequest)

// Confirms a new file name; an error when the attachment does not exist, the name is empty or the request was
// refused.
class RenameAttachmentResponse : public Response
{
public:
    RenameAttachmentResponse(); // the null response
    RenameAttachmentResponse(quint32 requestId, const ResponseError &error);

    static RenameAttachmentResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(RenameAttachmentResponse)

} // namespace client_server_protocol
