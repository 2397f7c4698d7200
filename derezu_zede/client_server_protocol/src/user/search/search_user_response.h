#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user.h"

#include <QList>

namespace client_server_protocol {

// The users a search found, nearest match first. It carries no error: a search finds some users or none.
class SearchUserResponse : public Response
{
public:
    SearchUserResponse(); // the null response
    SearchUserResponse(quint32 requestId, const QList<User> &foundUsers);

    // In the order of the search, as received.
    const QList<User> &foundUsers() const { return m_foundUsers; }

    static SearchUserResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QList<User> m_foundUsers;
};

TESMAR_NETWORK_MESSAGE_CLASS(SearchUserResponse)

} // namespace client_server_protocol
