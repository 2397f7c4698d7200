#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Asks, before login, whether a user name can still be taken.
class IsUserNameAvailableRequest : public Request
{
public:
    IsUserNameAvailableRequest(); // the null request
    IsUserNameAvailableRequest(quint32 requestId, const QString &userName);

    const QString &userName() const { return m_userName; }

    static IsUserNameAvailableRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_userName;
};

TESMAR_NETWORK_MESSAGE_CLASS(IsUserNameAvailableRequest)

} // namespace client_server_protocol
