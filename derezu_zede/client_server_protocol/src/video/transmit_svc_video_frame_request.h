#pragma once

#include "network_message_class.h"
#include "request.h"
#include "svc_video_frame.h"

namespace client_server_protocol {

// A scalable camera frame from the streaming client, for the sessions that watch its camera.
class TransmitSvcVideoFrameRequest : public Request
{
public:
    TransmitSvcVideoFrameRequest(); // the null request: a null frame
    TransmitSvcVideoFrameRequest(quint32 requestId, const SvcVideoFrame &svcVideoFrame);

    const SvcVideoFrame &svcVideoFrame() const { return m_svcVideoFrame; }

    static TransmitSvcVideoFrameRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    SvcVideoFrame m_svcVideoFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitSvcVideoFrameRequest)

} // namespace client_server_protocol
