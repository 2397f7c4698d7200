#include "is_user_name_available_response.h"

#include "message_fields.h"

namespace client_server_protocol {

IsUserNameAvailableResponse::IsUserNameAvailableResponse()
    : Response(NetworkMessageType::IsUserNameAvailableResponse)
{
}

IsUserNameAvailableResponse::IsUserNameAvailableResponse(quint32 requestId, bool isUserNameAvailable)
    : Response(NetworkMessageType::IsUserNameAvailableResponse, requestId, ResponseError())
    , m_isUserNameAvailable(isUserNameAvailable)
{
}

auto IsUserNameAvailableResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_isUserNameAvailable">(&IsUserNameAvailableResponse::m_isUserNameAvailable));
}

TESMAR_MESSAGE_CODEC(IsUserNameAvailableResponse)

} // namespace client_server_protocol
