#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_session_info.h"

namespace client_server_protocol {

// The changed description of a session, sent to every connection of the session's user.
class UserSessionInfoChangedEvent : public NetworkMessage
{
#define UserSessionInfoChangedEvent_FIELDS(F)                                                                          \
    F(UserSessionInfo, userSessionInfo, {}, Value, Required, SerializedWire<UserSessionInfo, UserSessionInfoSerializer>)
    TESMAR_EVENT_FIELDS(UserSessionInfoChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionInfoChangedEvent)

} // namespace client_server_protocol
