#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_session_info.h"

namespace client_server_protocol {

// A new session of the user, sent to every connection of that user.
class UserSessionCreatedEvent : public NetworkMessage
{
#define UserSessionCreatedEvent_FIELDS(F)                                                                              \
    F(UserSessionInfo, userSessionInfo, {}, Value, Required, SerializedWire<UserSessionInfo, UserSessionInfoSerializer>)
    TESMAR_EVENT_FIELDS(UserSessionCreatedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionCreatedEvent)

} // namespace client_server_protocol
