/*
 * Declares the answer to a settings query, which holds either the stored record or an error under
 * the request's id.
 */
#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_self_registration_options.h"

namespace client_server_protocol {

// The stored self-registration settings.
class UserSelfRegistrationOptionsResponse : public Response
{
// The record uses PackedWire here, while the request that replaces the settings uses
// StrictPackedWire to refuse a record that does not decode.
#define UserSelfRegistrationOptionsResponse_FIELDS(F)                                                                  \
    F(UserSelfRegistrationOptions, userSelfRegistrationOptions, {}, Value, Required,                                   \
      PackedWire<UserSelfRegistrationOptions>)
    TESMAR_RESPONSE_FIELDS(UserSelfRegistrationOptionsResponse)

public:
    // The failure form: the error, no record.
    UserSelfRegistrationOptionsResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::UserSelfRegistrationOptionsResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
