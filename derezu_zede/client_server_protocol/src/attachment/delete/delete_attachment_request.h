#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Deletes an attachment record and its file.
class DeleteAttachmentRequest : public Request
{
public:
    DeleteAttachmentRequest(); // the null request
    DeleteAttachmentRequest(quint32 requestId, qint64 attachmentId);

    qint64 attachmentId() const { return m_attachmentId; }

    static DeleteAttachmentRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteAttachmentRequest)

// Confirms a deletion; an error when the attachment does not exist or the request was refused.
class DeleteAttachmentResponse : public Response
{
public:
    DeleteAttachmentResponse(); // the null response
    DeleteAttachmentResponse(quint32 requestId, const ResponseError &error);

    static DeleteAttachmentResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteAttachmentResponse)

} // namespace client_server_protocol
