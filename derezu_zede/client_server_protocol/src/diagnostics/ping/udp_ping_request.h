#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// A round-trip probe inside the encrypted UDP datagrams of a session; the datagram processor answers it at once.
class UdpPingRequest : public Request
{
public:
    UdpPingRequest(); // the null request
    explicit UdpPingRequest(quint32 requestId);

    static UdpPingRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(UdpPingRequest)

// The answer to a UDP ping, sent back over UDP; an error only when the request was refused.
class UdpPingResponse : public Response
{
public:
    UdpPingResponse(); // the null response
    UdpPingResponse(quint32 requestId, const ResponseError &error);

    static UdpPingResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(UdpPingResponse)

} // namespace client_server_protocol
