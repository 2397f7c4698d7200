#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_self_registration_options.h"

namespace client_server_protocol {

// The self-registration settings after a change. The server decodes and prints it but never sends one: a
// change of these settings is announced to nobody.
class UserSelfRegistrationOptionsChangedEvent : public NetworkMessage
{
#define UserSelfRegistrationOptionsChangedEvent_FIELDS(F)                                                              \
    F(UserSelfRegistrationOptions, userSelfRegistrationOptions, {}, Value, Required,                                   \
      PackedWire<UserSelfRegistrationOptions>)
    TESMAR_EVENT_FIELDS(UserSelfRegistrationOptionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationOptionsChangedEvent)

} // namespace client_server_protocol
