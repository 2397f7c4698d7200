#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the accounts of a set of users.
class UsersByUserIdsRequest : public Request
{
public:
    UsersByUserIdsRequest(); // the null request
    UsersByUserIdsRequest(quint32 requestId, const FlatSet<qint64> &userIds);

    const FlatSet<qint64> &userIds() const { return m_userIds; }

    static UsersByUserIdsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FlatSet<qint64> m_userIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersByUserIdsRequest)

} // namespace client_server_protocol
