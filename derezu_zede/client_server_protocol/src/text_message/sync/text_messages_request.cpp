#include "text_messages_request.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

using namespace sync_wires;

TextMessagesRequest::TextMessagesRequest()
    : Request(NetworkMessageType::TextMessagesRequest)
{
}

TextMessagesRequest::TextMessagesRequest(quint32 requestId, const FlatSet<qint64> &textMessageIds)
    : Request(NetworkMessageType::TextMessagesRequest, requestId)
    , m_textMessageIds(textMessageIds)
{
}

auto TextMessagesRequest::wireFields()
{
    return messageFields(field<"m_textMessageIds.size()", PackedIdSetWire>(&TextMessagesRequest::m_textMessageIds));
}

TESMAR_MESSAGE_CODEC(TextMessagesRequest)

} // namespace client_server_protocol
