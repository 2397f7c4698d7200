#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Whether the client is idle; the presence of its user takes it into account.
class SetIdleStateRequest : public Request
{
public:
    SetIdleStateRequest(); // the null request: not idle
    SetIdleStateRequest(quint32 requestId, bool isIdleState);

    bool isIdleState() const { return m_isIdleState; }

    static SetIdleStateRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    bool m_isIdleState = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIdleStateRequest)

class SetIdleStateResponse : public Response
{
public:
    SetIdleStateResponse(); // the null response
    SetIdleStateResponse(quint32 requestId, const ResponseError &error);

    static SetIdleStateResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIdleStateResponse)

} // namespace client_server_protocol
