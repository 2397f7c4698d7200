#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Gives an account a new login name.
class SetUserNameRequest : public Request
{
public:
    SetUserNameRequest(); // the null request
    SetUserNameRequest(quint32 requestId, qint64 userId, const QString &userName);

    qint64 userId() const { return m_userId; }
    const QString &userName() const { return m_userName; }

    static SetUserNameRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    QString m_userName;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserNameRequest)

} // namespace client_server_protocol
