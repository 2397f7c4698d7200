#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for one summary checksum per room of the user over the room's attachments, cut into pages of the given size.
class AttachmentSummaryChecksumsRequest : public Request
{
public:
    // The page size of peers that send none.
    static constexpr qint32 DefaultAttachmentsPerPage = 10;

    AttachmentSummaryChecksumsRequest(); // the null request
    AttachmentSummaryChecksumsRequest(quint32 requestId, qint32 attachmentsPerPage);

    qint32 attachmentsPerPage() const { return m_attachmentsPerPage; }

    static AttachmentSummaryChecksumsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint32 m_attachmentsPerPage = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentSummaryChecksumsRequest)

} // namespace client_server_protocol
