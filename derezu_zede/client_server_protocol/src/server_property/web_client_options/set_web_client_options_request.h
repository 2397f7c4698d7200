#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "web_client_options.h"

namespace client_server_protocol {

// Replaces the web client settings.
// A record that does not decode, or empty bytes (the null record), refuse the request: the handler must never
// store a null record.
class SetWebClientOptionsRequest : public Request
{
public:
    SetWebClientOptionsRequest(); // the null request
    SetWebClientOptionsRequest(quint32 requestId, const WebClientOptions &webClientOptions);

    const WebClientOptions &webClientOptions() const { return m_webClientOptions; }

    static SetWebClientOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    WebClientOptions m_webClientOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetWebClientOptionsRequest)

// Confirms that the new web client settings are stored.
class SetWebClientOptionsResponse : public Response
{
public:
    SetWebClientOptionsResponse(); // the null response
    SetWebClientOptionsResponse(quint32 requestId, const ResponseError &error);

    static SetWebClientOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetWebClientOptionsResponse)

} // namespace client_server_protocol
