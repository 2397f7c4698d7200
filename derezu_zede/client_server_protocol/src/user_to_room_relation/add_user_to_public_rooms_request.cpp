#include "add_user_to_public_rooms_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AddUserToPublicRoomsRequest::AddUserToPublicRoomsRequest()
    : Request(NetworkMessageType::AddUserToPublicRoomsRequest)
{
}

AddUserToPublicRoomsRequest::AddUserToPublicRoomsRequest(quint32 requestId, qint64 userId,
                                                         const FlatSet<qint64> &roomIds)
    : Request(NetworkMessageType::AddUserToPublicRoomsRequest, requestId)
    , m_userId(userId)
    , m_roomIds(roomIds)
{
}

auto AddUserToPublicRoomsRequest::wireFields()
{
    using R = AddUserToPublicRoomsRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&R::m_userId),
                         field<"m_roomIds">(&R::m_roomIds));
}

TESMAR_MESSAGE_CODEC(AddUserToPublicRoomsRequest)

} // namespace client_server_protocol
