#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Changes an account's password; both passwords travel in clear text and print by their length only.
// Request handling checks the current one unless the requester is an administrator.
class SetUserPasswordRequest : public Request
{
public:
    SetUserPasswordRequest(); // the null request
    SetUserPasswordRequest(quint32 requestId, qint64 userId, const QString &currentPassword,
                           const QString &newPassword);

    qint64 userId() const { return m_userId; }
    const QString &currentPassword() const { return m_currentPassword; }
    const QString &newPassword() const { return m_newPassword; }

    static SetUserPasswordRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    QString m_currentPassword;
    QString m_newPassword;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPasswordRequest)

} // namespace client_server_protocol
