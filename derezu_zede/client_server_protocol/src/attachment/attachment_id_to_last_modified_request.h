#pragma once

#include "entity_id_range.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the last-modified times of a room's attachments whose ids lie in a range (both ends included).
class AttachmentIdToLastModifiedRequest : public Request
{
#define AttachmentIdToLastModifiedRequest_FIELDS(F)                                                                    \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(EntityIdRange, attachmentIdRange, {}, Value, Required, sync_wires::EntityIdRangeWire)
    TESMAR_REQUEST_FIELDS(AttachmentIdToLastModifiedRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentIdToLastModifiedRequest)

} // namespace client_server_protocol
