#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_intercom_summary.h"

namespace client_server_protocol {

// Tells a session that the intercom summary of a user it shares rooms with has changed.
class UserIntercomSummaryChangedEvent : public NetworkMessage
{
#define UserIntercomSummaryChangedEvent_FIELDS(F)                                                                      \
    F(UserIntercomSummary, userIntercomSummary, {}, Text, Required, UserIntercomSummaryWire)
    TESMAR_EVENT_FIELDS(UserIntercomSummaryChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserIntercomSummaryChangedEvent)

} // namespace client_server_protocol
