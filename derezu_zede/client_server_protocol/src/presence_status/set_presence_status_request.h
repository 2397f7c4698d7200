#pragma once

#include "network_message_class.h"
#include "presence_status.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// The presence status the user has chosen.
class SetPresenceStatusRequest : public Request
{
public:
    SetPresenceStatusRequest(); // the null request: Undefined
    SetPresenceStatusRequest(quint32 requestId, PresenceStatus presenceStatus);

    PresenceStatus presenceStatus() const { return m_presenceStatus; }

    static SetPresenceStatusRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    PresenceStatus m_presenceStatus = PresenceStatus::Undefined;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPresenceStatusRequest)

class SetPresenceStatusResponse : public Response
{
public:
    SetPresenceStatusResponse(); // the null response
    SetPresenceStatusResponse(quint32 requestId, const ResponseError &error);

    static SetPresenceStatusResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPresenceStatusResponse)

} // namespace client_server_protocol
