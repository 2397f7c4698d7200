#include "set_user_profile_fields_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetUserProfileFieldsRequest::wireFields()
{
    // Bytes that are no profile give the default record; the request stays valid.
    return messageFields(
        MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&SetUserProfileFieldsRequest::m_userId),
        field<"m_userProfileFields", PackedWire<UserProperties>>(&SetUserProfileFieldsRequest::m_userProfileFields));
}

TESMAR_MESSAGE_CODEC(SetUserProfileFieldsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserProfileFieldsResponse)

} // namespace client_server_protocol
