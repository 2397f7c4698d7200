#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// The temporary password in clear text, for the administrator to pass on (printed by its length only);
// on error the account's id and an empty password.
class ForceUserToChangeItsPasswordResponse : public Response
{
public:
    ForceUserToChangeItsPasswordResponse(); // the null response
    ForceUserToChangeItsPasswordResponse(quint32 requestId, const ResponseError &error, qint64 userId,
                                         const QString &newTemporaryPassword);

    qint64 userId() const { return m_userId; }
    const QString &newTemporaryPassword() const { return m_newTemporaryPassword; }

    static ForceUserToChangeItsPasswordResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    QString m_newTemporaryPassword;
};

TESMAR_NETWORK_MESSAGE_CLASS(ForceUserToChangeItsPasswordResponse)

} // namespace client_server_protocol
