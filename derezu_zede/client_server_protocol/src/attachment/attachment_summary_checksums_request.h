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

#define AttachmentSummaryChecksumsRequest_FIELDS(F)                                                                    \
    /* Older peers send none; surplus elements after it are ignored. */                                                \
    F(qint32, attachmentsPerPage, {}, Value, Optional(DefaultAttachmentsPerPage))
    TESMAR_REQUEST_FIELDS(AttachmentSummaryChecksumsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentSummaryChecksumsRequest)

} // namespace client_server_protocol
