#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// A round-trip probe over TCP, allowed before login; it also reports the client's previous round-trip time, which
// the server keeps for the session's ping score.
class TcpPingRequest : public Request
{
public:
    TcpPingRequest(); // the null request
    TcpPingRequest(quint32 requestId, qint64 clientTimestampUtcInMillis, qint16 previousRoundTripTimeInMillis);

    qint64 clientTimestampUtcInMillis() const { return m_clientTimestampUtcInMillis; }
    qint16 previousRoundTripTimeInMillis() const { return m_previousRoundTripTimeInMillis; }

    static TcpPingRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_clientTimestampUtcInMillis = 0;
    qint16 m_previousRoundTripTimeInMillis = -1; // older clients leave it out: no time to record
};

TESMAR_NETWORK_MESSAGE_CLASS(TcpPingRequest)

} // namespace client_server_protocol
