#pragma once

#include "client_type.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// A login with user name and password, from a client or built by the web API.
class LoginRequest : public Request
{
public:
    LoginRequest(); // the null request: empty names, client type Unknown, flag false
    LoginRequest(quint32 requestId, const QString &userName, const QString &password, ClientType clientType,
                 const QString &clientDeviceToken, bool isClientSignedByProductionCertificate);

    const QString &userName() const { return m_userName; }
    const QString &password() const { return m_password; }
    ClientType clientType() const { return m_clientType; }
    // The device's push notification token; empty for none.
    const QString &clientDeviceToken() const { return m_clientDeviceToken; }
    bool isClientSignedByProductionCertificate() const { return m_isClientSignedByProductionCertificate; }

    static LoginRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_userName;
    QString m_password;
    ClientType m_clientType = ClientType::Unknown;
    QString m_clientDeviceToken;
    bool m_isClientSignedByProductionCertificate = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(LoginRequest)

} // namespace client_server_protocol
