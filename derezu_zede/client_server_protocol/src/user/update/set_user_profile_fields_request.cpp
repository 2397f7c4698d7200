#include "set_user_profile_fields_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserProfileFieldsRequest::SetUserProfileFieldsRequest()
    : Request(NetworkMessageType::SetUserProfileFieldsRequest)
{
}

SetUserProfileFieldsRequest::SetUserProfileFieldsRequest(quint32 requestId, qint64 userId,
                                                         const UserProperties &userProfileFields)
    : Request(NetworkMessageType::SetUserProfileFieldsRequest, requestId)
    , m_userId(userId)
    , m_userProfileFields(userProfileFields)
{
}

auto SetUserProfileFieldsRequest::wireFields()
{
    // Bytes that are no profile give the default record; the request stays valid.
    return messageFields(
        MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&SetUserProfileFieldsRequest::m_userId),
        field<"m_userProfileFields", PackedWire<UserProperties>>(&SetUserProfileFieldsRequest::m_userProfileFields));
}

TESMAR_MESSAGE_CODEC(SetUserProfileFieldsRequest)

SetUserProfileFieldsResponse::SetUserProfileFieldsResponse()
    : Response(NetworkMessageType::SetUserProfileFieldsResponse)
{
}

SetUserProfileFieldsResponse::SetUserProfileFieldsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetUserProfileFieldsResponse, requestId, error)
{
}

auto SetUserProfileFieldsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetUserProfileFieldsResponse)

} // namespace client_server_protocol
