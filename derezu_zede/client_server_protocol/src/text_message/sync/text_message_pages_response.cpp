#include "text_message_pages_response.h"

#include "message_fields.h"
#include "network_message_util.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

TextMessagePagesResponse::TextMessagePagesResponse()
    : Response(NetworkMessageType::TextMessagePagesResponse)
{
}

TextMessagePagesResponse::TextMessagePagesResponse(quint32 requestId, qint64 roomId,
                                                   const EntityPageList &textMessagePages)
    : Response(NetworkMessageType::TextMessagePagesResponse, requestId, ResponseError())
    , m_roomId(roomId)
    , m_textMessagePages(textMessagePages)
{
}

auto TextMessagePagesResponse::wireFields()
{
    using R = TextMessagePagesResponse;
    return messageFields(
        WithoutErrorSlot(), field<"m_roomId">(&R::m_roomId),
        field<"m_textMessagePages", SerializedWire<EntityPageList, NetworkMessageUtil>>(&R::m_textMessagePages));
}

TESMAR_MESSAGE_CODEC(TextMessagePagesResponse)

} // namespace client_server_protocol
