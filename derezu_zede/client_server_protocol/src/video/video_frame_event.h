#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_video_frame.h"

namespace client_server_protocol {

// A single-stream camera frame for one watching session, as its sender encoded it.
class VideoFrameEvent : public NetworkMessage
{
public:
    VideoFrameEvent(); // the null event: a null frame
    VideoFrameEvent(qint64 senderUserId, const TesmarVideoFrame &videoFrame);

    qint64 senderUserId() const { return m_senderUserId; }
    const TesmarVideoFrame &videoFrame() const { return m_videoFrame; }

    static VideoFrameEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_senderUserId = 0;
    TesmarVideoFrame m_videoFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(VideoFrameEvent)

} // namespace client_server_protocol
