#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Echoes the client's timestamp and adds the server's clock. It has no error slot on the wire: an error response
// reaches the client as a plain answer with both timestamps 0.
class TcpPingResponse : public Response
{
public:
    TcpPingResponse(); // the null response
    TcpPingResponse(quint32 requestId, qint64 clientTimestampUtcInMillis, qint64 serverTimestampUtcInMillis);
    // The answer to a refused request: both timestamps 0; the error stays in memory only.
    TcpPingResponse(quint32 requestId, const ResponseError &error);

    qint64 clientTimestampUtcInMillis() const { return m_clientTimestampUtcInMillis; }
    qint64 serverTimestampUtcInMillis() const { return m_serverTimestampUtcInMillis; }

    static TcpPingResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_clientTimestampUtcInMillis = 0;
    qint64 m_serverTimestampUtcInMillis = 0; // older servers leave it out
};

TESMAR_NETWORK_MESSAGE_CLASS(TcpPingResponse)

} // namespace client_server_protocol
