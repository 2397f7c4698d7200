#include "add_user_to_public_rooms_response.h"

#include "message_fields.h"

namespace client_server_protocol {

AddUserToPublicRoomsResponse::AddUserToPublicRoomsResponse()
    : Response(NetworkMessageType::AddUserToPublicRoomsResponse)
{
}

AddUserToPublicRoomsResponse::AddUserToPublicRoomsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::AddUserToPublicRoomsResponse, requestId, error)
{
}

AddUserToPublicRoomsResponse::AddUserToPublicRoomsResponse(quint32 requestId, const ResponseError &error,
                                                           const QList<qint64> &userAddedToRoomIds)
    : Response(NetworkMessageType::AddUserToPublicRoomsResponse, requestId, error)
    , m_userAddedToRoomIds(userAddedToRoomIds)
{
}

auto AddUserToPublicRoomsResponse::wireFields()
{
    return messageFields(field<"m_userAddedToRoomIds">(&AddUserToPublicRoomsResponse::m_userAddedToRoomIds));
}

TESMAR_MESSAGE_CODEC(AddUserToPublicRoomsResponse)

} // namespace client_server_protocol
