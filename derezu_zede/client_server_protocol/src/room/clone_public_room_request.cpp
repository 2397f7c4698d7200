/*
 * Builds the request to clone a public room and lists its fields once for encoding, decoding and
 * text. The macro at the end turns that list into the codec.
 */
#include "clone_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

ClonePublicRoomRequest::ClonePublicRoomRequest()
    : Request(NetworkMessageType::ClonePublicRoomRequest)
{
}

ClonePublicRoomRequest::ClonePublicRoomRequest(quint32 requestId, qint64 roomIdToBeCloned,
                                               const QString &clonedRoomName)
    : Request(NetworkMessageType::ClonePublicRoomRequest, requestId)
    , m_roomIdToBeCloned(roomIdToBeCloned)
    , m_clonedRoomName(clonedRoomName)
{
}

// The return type is deduced, so this definition must stay above the codec macro that uses it.
auto ClonePublicRoomRequest::wireFields()
{
    using R = ClonePublicRoomRequest;
    // The text leaves out the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomIdToBeCloned">(&R::m_roomIdToBeCloned),
                         field<"m_clonedRoomName">(&R::m_clonedRoomName));
}

TESMAR_MESSAGE_CODEC(ClonePublicRoomRequest)

} // namespace client_server_protocol
