/*
 * Builds the request to create a public room; one field list serves encoding, decoding and text.
 */
#include "create_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

CreatePublicRoomRequest::CreatePublicRoomRequest()
    : Request(NetworkMessageType::CreatePublicRoomRequest)
{
}

CreatePublicRoomRequest::CreatePublicRoomRequest(quint32 requestId, const QString &roomName)
    : Request(NetworkMessageType::CreatePublicRoomRequest, requestId)
    , m_roomName(roomName)
{
}

// Must be defined before the codec macro below, because its return type is deduced from the body.
auto CreatePublicRoomRequest::wireFields()
{
    using R = CreatePublicRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomName">(&R::m_roomName));
}

TESMAR_MESSAGE_CODEC(CreatePublicRoomRequest)

} // namespace client_server_protocol
