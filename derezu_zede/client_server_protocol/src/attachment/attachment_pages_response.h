#pragma once

#include "entity_page_list.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The pages of a room's attachments, each with its id range and checksum. It carries no error.
class AttachmentPagesResponse : public Response
{
#define AttachmentPagesResponse_FIELDS(F)                                                                              \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(EntityPageList, attachmentPages, {}, Value, Required, sync_wires::EntityPageListWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(AttachmentPagesResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentPagesResponse)

} // namespace client_server_protocol
