/*
 * Builds the codec of the registration outcome and derives the failed form of an answer.
 */
#include "user_self_registration_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSelfRegistrationResponse, WithoutErrorSlot())

QSharedPointer<Response> UserSelfRegistrationResponse::withError(const ResponseError &) const
{
    if (m_userSelfRegistrationError.value() != UserSelfRegistrationError::NoError)
        return QSharedPointer<Response>(new UserSelfRegistrationResponse(*this));
    // The error's text is dropped, as this response has no field for it: the outcome value alone
    // tells the client.
    return QSharedPointer<Response>(
        new UserSelfRegistrationResponse(requestId(), UserSelfRegistrationError::CannotCreateUserInDatabase));
}

} // namespace client_server_protocol
