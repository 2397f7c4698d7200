#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// Input of the controlling (master) user for the controlled (slave) user's machine, relayed as received to
// the slave's sessions that grant control; the server never looks into the input.
class RemoteUserInputEvent : public NetworkMessage
{
#define RemoteUserInputEvent_FIELDS(F)                                                                                 \
    F(qint64, roomId, {-1}, Value)                                                                                     \
    F(qint64, masterUserId, {-1}, Value)                                                                               \
    F(qint64, slaveUserId, {-1}, Value)                                                                                \
    F(QByteArray, eventData, {}, Value, Required, EventDataWire)
    TESMAR_EVENT_FIELDS(RemoteUserInputEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoteUserInputEvent)

} // namespace client_server_protocol
