#pragma once

#include "attachment_set.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The stored attachment records among those asked for. It carries no error: a lookup finds some records or none.
class AttachmentsResponse : public Response
{
#define AttachmentsResponse_FIELDS(F) F(AttachmentSet, attachments, {}, Size, Required, sync_wires::AttachmentSetWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(AttachmentsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentsResponse)

} // namespace client_server_protocol
