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
    F(qint64, roomId, {-1}, "m_roomId")                                                                                \
    F(qint64, masterUserId, {-1}, "m_masterUserId")                                                                    \
    F(qint64, slaveUserId, {-1}, "m_slaveUserId")                                                                      \
    F(QByteArray, eventData, {}, "m_eventData", EventDataWire)
    TESMAR_EVENT_FIELDS(RemoteUserInputEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoteUserInputEvent)

} // namespace client_server_protocol
