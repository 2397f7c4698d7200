#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the pages of a room's attachments: the id range and checksum of each page of the given size.
class AttachmentPagesRequest : public Request
{
public:
    // The page size of peers that send none.
    static constexpr qint32 DefaultAttachmentsPerPage = 10;

    AttachmentPagesRequest(); // the null request
    AttachmentPagesRequest(quint32 requestId, qint64 roomId, qint32 attachmentsPerPage);

    qint64 roomId() const { return m_roomId; }
    qint32 attachmentsPerPage() const { return m_attachmentsPerPage; }

    static AttachmentPagesRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint32 m_attachmentsPerPage = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentPagesRequest)

} // namespace client_server_protocol
