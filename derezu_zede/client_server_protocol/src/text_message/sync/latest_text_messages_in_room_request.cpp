#include "latest_text_messages_in_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

LatestTextMessagesInRoomRequest::LatestTextMessagesInRoomRequest()
    : Request(NetworkMessageType::LatestTextMessagesInRoomRequest)
{
}

LatestTextMessagesInRoomRequest::LatestTextMessagesInRoomRequest(quint32 requestId, qint64 roomId,
                                                                 qint64 greaterThanTextMessageId,
                                                                 qint32 maxTextMessagesLimit)
    : Request(NetworkMessageType::LatestTextMessagesInRoomRequest, requestId)
    , m_roomId(roomId)
    , m_greaterThanTextMessageId(greaterThanTextMessageId)
    , m_maxTextMessagesLimit(maxTextMessagesLimit)
{
}

auto LatestTextMessagesInRoomRequest::wireFields()
{
    using R = LatestTextMessagesInRoomRequest;
    return messageFields(field<"m_roomId">(&R::m_roomId),
                         field<"m_greaterThanTextMessageId">(&R::m_greaterThanTextMessageId),
                         field<"m_maxTextMessagesLimit">(&R::m_maxTextMessagesLimit));
}

TESMAR_MESSAGE_CODEC(LatestTextMessagesInRoomRequest)

} // namespace client_server_protocol
