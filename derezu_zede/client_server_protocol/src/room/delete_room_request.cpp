#include "delete_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

DeleteRoomRequest::DeleteRoomRequest()
    : Request(NetworkMessageType::DeleteRoomRequest)
{
}

DeleteRoomRequest::DeleteRoomRequest(quint32 requestId, qint64 roomId)
    : Request(NetworkMessageType::DeleteRoomRequest, requestId)
    , m_roomId(roomId)
{
}

auto DeleteRoomRequest::wireFields()
{
    using R = DeleteRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId));
}

TESMAR_MESSAGE_CODEC(DeleteRoomRequest)

DeleteRoomResponse::DeleteRoomResponse()
    : Response(NetworkMessageType::DeleteRoomResponse)
{
}

DeleteRoomResponse::DeleteRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::DeleteRoomResponse, requestId, error)
{
}

auto DeleteRoomResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(DeleteRoomResponse)

} // namespace client_server_protocol
