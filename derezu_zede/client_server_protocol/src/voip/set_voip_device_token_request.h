#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Hands the server the VoIP push token of the client's device, with which incoming calls reach a session that has
// no connection.
class SetVoIPDeviceTokenRequest : public Request
{
public:
    SetVoIPDeviceTokenRequest(); // the null request
    SetVoIPDeviceTokenRequest(quint32 requestId, const QString &voIPDeviceToken);

    const QString &voIPDeviceToken() const { return m_voIPDeviceToken; }

    static SetVoIPDeviceTokenRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_voIPDeviceToken;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetVoIPDeviceTokenRequest)

class SetVoIPDeviceTokenResponse : public Response
{
public:
    SetVoIPDeviceTokenResponse(); // the null response
    SetVoIPDeviceTokenResponse(quint32 requestId, const ResponseError &error);

    static SetVoIPDeviceTokenResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetVoIPDeviceTokenResponse)

} // namespace client_server_protocol
