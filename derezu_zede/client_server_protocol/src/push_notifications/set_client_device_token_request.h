#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Hands the server the device token that the push service (Apple's or Google's) gave the client's device; the
// server ends the user's other sessions with the same token.
class SetClientDeviceTokenRequest : public Request
{
public:
    SetClientDeviceTokenRequest(); // the null request
    SetClientDeviceTokenRequest(quint32 requestId, const QString &clientDeviceToken);

    const QString &clientDeviceToken() const { return m_clientDeviceToken; }

    static SetClientDeviceTokenRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_clientDeviceToken;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetClientDeviceTokenRequest)

// Confirms the token; always without error, also when the session was not found.
class SetClientDeviceTokenResponse : public Response
{
public:
    SetClientDeviceTokenResponse(); // the null response
    SetClientDeviceTokenResponse(quint32 requestId, const ResponseError &error);

    static SetClientDeviceTokenResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetClientDeviceTokenResponse)

} // namespace client_server_protocol
