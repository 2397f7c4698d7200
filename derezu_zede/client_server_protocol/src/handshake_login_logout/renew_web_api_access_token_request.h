#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for a new web API access token for a user, valid until the given time.
class RenewWebApiAccessTokenRequest : public Request
{
public:
    RenewWebApiAccessTokenRequest(); // the null request
    RenewWebApiAccessTokenRequest(quint32 requestId, qint64 targetUserId, qint64 expireUtcInMillis);

    qint64 targetUserId() const { return m_targetUserId; }
    qint64 expireUtcInMillis() const { return m_expireUtcInMillis; }

    static RenewWebApiAccessTokenRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_targetUserId = 0;
    qint64 m_expireUtcInMillis = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(RenewWebApiAccessTokenRequest)

} // namespace client_server_protocol
