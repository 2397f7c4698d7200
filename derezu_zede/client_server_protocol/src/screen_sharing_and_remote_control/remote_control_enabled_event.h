#pragma once

#include "flat_set.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells who may control the allower's shared screen in the room; an empty set withdraws the grant.
class RemoteControlEnabledEvent : public NetworkMessage
{
public:
    RemoteControlEnabledEvent(); // the null event: ids -1
    RemoteControlEnabledEvent(qint64 allowerUserId, qint64 roomId, const FlatSet<qint64> &enabledUserIds);

    qint64 allowerUserId() const { return m_allowerUserId; }
    qint64 roomId() const { return m_roomId; }
    const FlatSet<qint64> &enabledUserIds() const { return m_enabledUserIds; }

    static RemoteControlEnabledEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_allowerUserId = -1;
    qint64 m_roomId = -1;
    FlatSet<qint64> m_enabledUserIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoteControlEnabledEvent)

} // namespace client_server_protocol
