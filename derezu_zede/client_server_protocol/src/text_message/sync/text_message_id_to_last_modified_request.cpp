#include "text_message_id_to_last_modified_request.h"

#include "message_fields.h"
#include "sync_message_wires.h"
#include "text_message_sync_wires.h"

namespace client_server_protocol {

using namespace sync_wires;
using namespace text_message_wires;

TextMessageIdToLastModifiedRequest::TextMessageIdToLastModifiedRequest()
    : Request(NetworkMessageType::TextMessageIdToLastModifiedRequest)
{
}

TextMessageIdToLastModifiedRequest::TextMessageIdToLastModifiedRequest(quint32 requestId, qint64 roomId,
                                                                       const EntityIdRange &textMessageIdRange)
    : Request(NetworkMessageType::TextMessageIdToLastModifiedRequest, requestId)
    , m_roomId(roomId)
    , m_textMessageIdRange(textMessageIdRange)
{
}

auto TextMessageIdToLastModifiedRequest::wireFields()
{
    using R = TextMessageIdToLastModifiedRequest;
    return messageFields(field<"m_roomId">(&R::m_roomId),
                         field<"m_textMessageIdRange", EntityIdRangeWire>(&R::m_textMessageIdRange));
}

TESMAR_MESSAGE_CODEC(TextMessageIdToLastModifiedRequest)

} // namespace client_server_protocol
