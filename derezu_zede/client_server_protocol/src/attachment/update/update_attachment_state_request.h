#pragma once

#include "attachment_state.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the state of an attachment's transfer or checksum check, as the client sees it.
class UpdateAttachmentStateRequest : public Request
{
public:
    UpdateAttachmentStateRequest(); // the null request
    UpdateAttachmentStateRequest(quint32 requestId, qint64 attachmentId, AttachmentState attachmentState);

    qint64 attachmentId() const { return m_attachmentId; }
    AttachmentState attachmentState() const { return m_attachmentState; }

    static UpdateAttachmentStateRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    AttachmentState m_attachmentState;
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateAttachmentStateRequest)

// Confirms a state change; an error when the attachment does not exist, is already ready for download or the
// request was refused.
class UpdateAttachmentStateResponse : public Response
{
public:
    UpdateAttachmentStateResponse(); // the null response
    UpdateAttachmentStateResponse(quint32 requestId, const ResponseError &error);

    static UpdateAttachmentStateResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateAttachmentStateResponse)

} // namespace client_server_protocol
