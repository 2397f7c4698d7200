#pragma once

#include "entity_page_list.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The pages of a room's attachments, each with its id range and checksum. It carries no error.
class AttachmentPagesResponse : public Response
{
public:
    AttachmentPagesResponse(); // the null response
    AttachmentPagesResponse(quint32 requestId, qint64 roomId, const EntityPageList &attachmentPages);

    qint64 roomId() const { return m_roomId; }
    const EntityPageList &attachmentPages() const { return m_attachmentPages; }

    static AttachmentPagesResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    EntityPageList m_attachmentPages;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentPagesResponse)

} // namespace client_server_protocol
