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

#define AttachmentPagesRequest_FIELDS(F)                                                                               \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* Older peers send none; surplus elements after it are ignored. */                                                \
    F(qint32, attachmentsPerPage, {}, Value, Optional(DefaultAttachmentsPerPage))
    TESMAR_REQUEST_FIELDS(AttachmentPagesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentPagesRequest)

} // namespace client_server_protocol
