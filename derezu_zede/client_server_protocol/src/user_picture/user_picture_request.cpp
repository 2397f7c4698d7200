#include "user_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UserPictureRequest::UserPictureRequest()
    : Request(NetworkMessageType::UserPictureRequest)
{
}

UserPictureRequest::UserPictureRequest(quint32 requestId, qint64 userId, qint64 userPictureLastModifiedUtcMillis)
    : Request(NetworkMessageType::UserPictureRequest, requestId)
    , m_userId(userId)
    , m_userPictureLastModifiedUtcMillis(userPictureLastModifiedUtcMillis)
{
}

auto UserPictureRequest::wireFields()
{
    using R = UserPictureRequest;
    return messageFields(field<"m_userId">(&R::m_userId),
                         field<"m_userPictureLastModifiedUtcMillis">(&R::m_userPictureLastModifiedUtcMillis));
}

TESMAR_MESSAGE_CODEC(UserPictureRequest)

} // namespace client_server_protocol
