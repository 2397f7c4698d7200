#pragma once

#include "attachment_set.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The stored attachment records among those asked for. It carries no error: a lookup finds some records or none.
class AttachmentsResponse : public Response
{
public:
    AttachmentsResponse(); // the null response
    AttachmentsResponse(quint32 requestId, const AttachmentSet &attachments);

    const AttachmentSet &attachments() const { return m_attachments; }

    static AttachmentsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    AttachmentSet m_attachments;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentsResponse)

} // namespace client_server_protocol
