#include "text_message_id_to_last_modified_response.h"

#include "message_fields.h"
#include "network_message_util.h"
#include "sync_message_wires.h"
#include "text_message_sync_wires.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

using namespace sync_wires;

using namespace text_message_wires;

TextMessageIdToLastModifiedResponse::TextMessageIdToLastModifiedResponse()
    : Response(NetworkMessageType::TextMessageIdToLastModifiedResponse)
{
}

TextMessageIdToLastModifiedResponse::TextMessageIdToLastModifiedResponse(
    quint32 requestId, qint64 roomId, const EntityIdRange &requestedTextMessageIdRange,
    const EntityIdToLastModifiedMap &textMessageIdToLastModifiedMap)
    : Response(NetworkMessageType::TextMessageIdToLastModifiedResponse, requestId, ResponseError())
    , m_roomId(roomId)
    , m_requestedTextMessageIdRange(requestedTextMessageIdRange)
    , m_textMessageIdToLastModifiedMap(textMessageIdToLastModifiedMap)
{
}

auto TextMessageIdToLastModifiedResponse::wireFields()
{
    using R = TextMessageIdToLastModifiedResponse;
    return messageFields(
        WithoutErrorSlot(), field<"m_roomId">(&R::m_roomId),
        field<"m_requestedTextMessageIdRange", EntityIdRangeWire>(&R::m_requestedTextMessageIdRange),
        field<"m_textMessageIdToLastModifiedMap", LastModifiedMapWire>(&R::m_textMessageIdToLastModifiedMap));
}

TESMAR_MESSAGE_CODEC(TextMessageIdToLastModifiedResponse)

} // namespace client_server_protocol
