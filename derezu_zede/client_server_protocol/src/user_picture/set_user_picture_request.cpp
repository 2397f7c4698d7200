#include "set_user_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserPictureRequest::SetUserPictureRequest()
    : Request(NetworkMessageType::SetUserPictureRequest)
{
}

SetUserPictureRequest::SetUserPictureRequest(quint32 requestId, qint64 userId, const QByteArray &userPictureData,
                                             const UserPictureProperties &userPictureProperties)
    : Request(NetworkMessageType::SetUserPictureRequest, requestId)
    , m_userId(userId)
    , m_userPictureData(userPictureData)
    , m_userPictureProperties(userPictureProperties)
{
}

auto SetUserPictureRequest::wireFields()
{
    using R = SetUserPictureRequest;
    // The properties have no fields: written empty, and whatever bytes arrive read as the one record.
    return messageFields(
        MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&R::m_userId),
        field<"m_userPictureData.size()">(&R::m_userPictureData),
        field<"m_userPictureProperties.toString()", PackedWire<UserPictureProperties>>(&R::m_userPictureProperties));
}

TESMAR_MESSAGE_CODEC(SetUserPictureRequest)

SetUserPictureResponse::SetUserPictureResponse()
    : Response(NetworkMessageType::SetUserPictureResponse)
{
}

SetUserPictureResponse::SetUserPictureResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetUserPictureResponse, requestId, error)
{
}

auto SetUserPictureResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetUserPictureResponse)

} // namespace client_server_protocol
