#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Ends the user session of the connection.
class LogoutRequest : public Request
{
public:
    LogoutRequest(); // the null request
    explicit LogoutRequest(quint32 requestId);

    static LogoutRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(LogoutRequest)

// Confirms a logout; an error only when the request was refused.
class LogoutResponse : public Response
{
public:
    LogoutResponse(); // the null response
    LogoutResponse(quint32 requestId, const ResponseError &error);

    static LogoutResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(LogoutResponse)

} // namespace client_server_protocol
