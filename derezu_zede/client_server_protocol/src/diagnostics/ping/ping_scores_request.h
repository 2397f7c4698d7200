#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the ping scores of the connected sessions of the users who share a room with the requester.
class PingScoresRequest : public Request
{
public:
    PingScoresRequest(); // the null request
    explicit PingScoresRequest(quint32 requestId);

    static PingScoresRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(PingScoresRequest)

} // namespace client_server_protocol
