#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "presence_status.h"

#include <QMap>

namespace client_server_protocol {

// A change of final presence status: the user (in practice one) and the new status.
class PresenceStatusChangedEvent : public NetworkMessage
{
public:
    PresenceStatusChangedEvent(); // the null event: an empty map
    explicit PresenceStatusChangedEvent(const QMap<qint64, PresenceStatus> &presenceStatuses);

    const QMap<qint64, PresenceStatus> &presenceStatuses() const { return m_presenceStatuses; }

    static PresenceStatusChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QMap<qint64, PresenceStatus> m_presenceStatuses;
};

TESMAR_NETWORK_MESSAGE_CLASS(PresenceStatusChangedEvent)

} // namespace client_server_protocol
