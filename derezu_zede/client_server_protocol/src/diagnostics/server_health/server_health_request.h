#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server's health figures; the web API builds it too, with request id 0.
class ServerHealthRequest : public Request
{
public:
    ServerHealthRequest(); // the null request
    explicit ServerHealthRequest(quint32 requestId);

    static ServerHealthRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerHealthRequest)

} // namespace client_server_protocol
