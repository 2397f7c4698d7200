#pragma once

#include "network_message_class.h"
#include "presence_status.h"
#include "response.h"

#include <QMap>

namespace client_server_protocol {

// The final presence statuses by user id. It carries no error on the wire.
class PresenceStatusesResponse : public Response
{
public:
    PresenceStatusesResponse(); // the null response: an empty map
    PresenceStatusesResponse(quint32 requestId, const QMap<qint64, PresenceStatus> &presenceStatuses);

    const QMap<qint64, PresenceStatus> &presenceStatuses() const { return m_presenceStatuses; }

    static PresenceStatusesResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QMap<qint64, PresenceStatus> m_presenceStatuses;
};

TESMAR_NETWORK_MESSAGE_CLASS(PresenceStatusesResponse)

} // namespace client_server_protocol
