#include "rename_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

RenamePublicRoomRequest::RenamePublicRoomRequest()
    : Request(NetworkMessageType::RenamePublicRoomRequest)
{
}

RenamePublicRoomRequest::RenamePublicRoomRequest(quint32 requestId, qint64 roomId, const QString &roomName)
    : Request(NetworkMessageType::RenamePublicRoomRequest, requestId)
    , m_roomId(roomId)
    , m_roomName(roomName)
{
}

auto RenamePublicRoomRequest::wireFields()
{
    using R = RenamePublicRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_roomName">(&R::m_roomName));
}

TESMAR_MESSAGE_CODEC(RenamePublicRoomRequest)

RenamePublicRoomResponse::RenamePublicRoomResponse()
    : Response(NetworkMessageType::RenamePublicRoomResponse)
{
}

RenamePublicRoomResponse::RenamePublicRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::RenamePublicRoomResponse, requestId, error)
{
}

auto RenamePublicRoomResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(RenamePublicRoomResponse)

} // namespace client_server_protocol
