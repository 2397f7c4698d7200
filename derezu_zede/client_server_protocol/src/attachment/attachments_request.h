#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the stored attachment records with the given ids.
class AttachmentsRequest : public Request
{
#define AttachmentsRequest_FIELDS(F) F(FlatSet<qint64>, attachmentIds, {}, Size, Required, sync_wires::PackedIdSetWire)
    TESMAR_REQUEST_FIELDS(AttachmentsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentsRequest)

} // namespace client_server_protocol
