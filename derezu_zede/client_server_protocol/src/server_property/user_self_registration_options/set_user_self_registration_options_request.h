#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_self_registration_options.h"

namespace client_server_protocol {

// Replaces the self-registration settings.
// A record that does not decode refuses the request: the handler must never store a null record.
class SetUserSelfRegistrationOptionsRequest : public Request
{
#define SetUserSelfRegistrationOptionsRequest_FIELDS(F)                                                                \
    F(UserSelfRegistrationOptions, userSelfRegistrationOptions, {}, Value, Required,                                   \
      StrictPackedWire<UserSelfRegistrationOptions>)
    TESMAR_REQUEST_FIELDS(SetUserSelfRegistrationOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserSelfRegistrationOptionsRequest)

// Confirms that the new self-registration settings are stored.
class SetUserSelfRegistrationOptionsResponse : public Response
{
#define SetUserSelfRegistrationOptionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserSelfRegistrationOptionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
