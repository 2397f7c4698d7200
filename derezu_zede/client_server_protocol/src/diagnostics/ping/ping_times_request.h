#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the newest ping times of every session of the users who share a room with the requester.
class PingTimesRequest : public Request
{
public:
    PingTimesRequest(); // the null request
    PingTimesRequest(quint32 requestId, qint32 maxPingTimesCount);

    // How many of the newest times of each session are wanted; none for 0 or less.
    qint32 maxPingTimesCount() const { return m_maxPingTimesCount; }

    static PingTimesRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint32 m_maxPingTimesCount = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(PingTimesRequest)

} // namespace client_server_protocol
