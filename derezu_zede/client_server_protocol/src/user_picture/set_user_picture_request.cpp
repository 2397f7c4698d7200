#include "set_user_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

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

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPictureResponse)

} // namespace client_server_protocol
