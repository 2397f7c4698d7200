#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// Input of the controlling (master) user for the controlled (slave) user's machine, relayed as received to
// the slave's sessions that grant control; the server never looks into the input.
class RemoteUserInputEvent : public NetworkMessage
{
public:
    RemoteUserInputEvent(); // the null event: ids -1
    RemoteUserInputEvent(qint64 roomId, qint64 masterUserId, qint64 slaveUserId, const QByteArray &eventData);

    qint64 roomId() const { return m_roomId; }
    qint64 masterUserId() const { return m_masterUserId; }
    qint64 slaveUserId() const { return m_slaveUserId; }
    const QByteArray &eventData() const { return m_eventData; }

    static RemoteUserInputEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
    qint64 m_masterUserId = -1;
    qint64 m_slaveUserId = -1;
    QByteArray m_eventData;
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoteUserInputEvent)

} // namespace client_server_protocol
