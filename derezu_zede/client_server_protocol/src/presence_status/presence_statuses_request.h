#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the final presence statuses of the given users, or of every user the requester may see when it names
// none. The ids are kept in ascending order without repeats.
class PresenceStatusesRequest : public Request
{
public:
    PresenceStatusesRequest(); // the null request
    PresenceStatusesRequest(quint32 requestId, const FlatSet<qint64> &userIds);

    const FlatSet<qint64> &userIds() const { return m_userIds; }

    static PresenceStatusesRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FlatSet<qint64> m_userIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(PresenceStatusesRequest)

} // namespace client_server_protocol
