#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a single-stream camera frame: the request id alone, no error on the wire.
class TransmitVideoFrameResponse : public Response
{
public:
    TransmitVideoFrameResponse(); // the null response
    explicit TransmitVideoFrameResponse(quint32 requestId);

    static TransmitVideoFrameResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitVideoFrameResponse)

} // namespace client_server_protocol
