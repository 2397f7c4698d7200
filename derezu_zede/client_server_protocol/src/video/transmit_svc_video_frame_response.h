#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a scalable camera frame with the server's time. It carries no error on the wire.
class TransmitSvcVideoFrameResponse : public Response
{
public:
    TransmitSvcVideoFrameResponse(); // the null response
    TransmitSvcVideoFrameResponse(quint32 requestId, qint64 serverUtcTimestampInMillis);

    qint64 serverUtcTimestampInMillis() const { return m_serverUtcTimestampInMillis; }

    static TransmitSvcVideoFrameResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_serverUtcTimestampInMillis = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitSvcVideoFrameResponse)

} // namespace client_server_protocol
