#pragma once

#include "network_message_class.h"
#include "request.h"
#include "tesmar_video_frame.h"

namespace client_server_protocol {

// A single-stream camera frame from the streaming client, for the sessions that watch its camera.
class TransmitVideoFrameRequest : public Request
{
public:
    TransmitVideoFrameRequest(); // the null request: a null frame
    TransmitVideoFrameRequest(quint32 requestId, const TesmarVideoFrame &videoFrame);

    const TesmarVideoFrame &videoFrame() const { return m_videoFrame; }

    static TransmitVideoFrameRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    TesmarVideoFrame m_videoFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitVideoFrameRequest)

} // namespace client_server_protocol
