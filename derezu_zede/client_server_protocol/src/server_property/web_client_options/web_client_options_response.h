#pragma once

#include "network_message_class.h"
#include "response.h"
#include "web_client_options.h"

namespace client_server_protocol {

// The stored web client settings; a null record travels as empty bytes.
class WebClientOptionsResponse : public Response
{
public:
    WebClientOptionsResponse(); // the null response
    WebClientOptionsResponse(quint32 requestId, const ResponseError &error, const WebClientOptions &webClientOptions);

    const WebClientOptions &webClientOptions() const { return m_webClientOptions; }

    static WebClientOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    WebClientOptions m_webClientOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(WebClientOptionsResponse)

} // namespace client_server_protocol
