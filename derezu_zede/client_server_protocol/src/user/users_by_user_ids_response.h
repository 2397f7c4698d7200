#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_set.h"

namespace client_server_protocol {

// The stored users among those asked for. It carries no error: a lookup finds some users or none.
class UsersByUserIdsResponse : public Response
{
public:
    UsersByUserIdsResponse(); // the null response
    UsersByUserIdsResponse(quint32 requestId, const UserSet &users);

    const UserSet &users() const { return m_users; }

    static UsersByUserIdsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserSet m_users;
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersByUserIdsResponse)

} // namespace client_server_protocol
