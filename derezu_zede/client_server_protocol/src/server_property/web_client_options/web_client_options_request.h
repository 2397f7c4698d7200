#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks whether the web API and the browser client are served.
class WebClientOptionsRequest : public Request
{
public:
    WebClientOptionsRequest(); // the null request
    explicit WebClientOptionsRequest(quint32 requestId);

    static WebClientOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(WebClientOptionsRequest)

} // namespace client_server_protocol
