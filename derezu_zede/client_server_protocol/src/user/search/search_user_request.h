#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Searches the users whose login name or display name holds a phrase.
class SearchUserRequest : public Request
{
public:
    SearchUserRequest(); // the null request
    SearchUserRequest(quint32 requestId, const QString &searchPhrase);

    const QString &searchPhrase() const { return m_searchPhrase; }

    static SearchUserRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_searchPhrase;
};

TESMAR_NETWORK_MESSAGE_CLASS(SearchUserRequest)

} // namespace client_server_protocol
