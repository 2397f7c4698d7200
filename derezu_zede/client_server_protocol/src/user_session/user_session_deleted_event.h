#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// A session of the user has ended, named by its id hash; sent to every connection of that user.
class UserSessionDeletedEvent : public NetworkMessage
{
#define UserSessionDeletedEvent_FIELDS(F) F(QByteArray, userSessionIdHash, {}, Value)
    TESMAR_EVENT_FIELDS(UserSessionDeletedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionDeletedEvent)

} // namespace client_server_protocol
