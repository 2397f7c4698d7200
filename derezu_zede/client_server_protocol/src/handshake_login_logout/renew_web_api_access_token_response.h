#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// The new web API access token; empty when none was issued (there is no error slot).
class RenewWebApiAccessTokenResponse : public Response
{
public:
    RenewWebApiAccessTokenResponse(); // the null response
    RenewWebApiAccessTokenResponse(quint32 requestId, const QByteArray &webApiAccessToken);

    const QByteArray &webApiAccessToken() const { return m_webApiAccessToken; }

    static RenewWebApiAccessTokenResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_webApiAccessToken;
};

TESMAR_NETWORK_MESSAGE_CLASS(RenewWebApiAccessTokenResponse)

} // namespace client_server_protocol
