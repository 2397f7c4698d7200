#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "svc_video_frame.h"

namespace client_server_protocol {

// A scalable camera frame for one watching session, cut to the layers its quality level takes; the id is
// what the receiver confirms.
class SvcVideoFrameEvent : public NetworkMessage
{
public:
    SvcVideoFrameEvent(); // the null event: ids 0, a null frame
    SvcVideoFrameEvent(qint64 svcVideoFrameEventId, qint64 senderUserId, const SvcVideoFrame &svcVideoFrame);

    qint64 svcVideoFrameEventId() const { return m_svcVideoFrameEventId; }
    qint64 senderUserId() const { return m_senderUserId; }
    const SvcVideoFrame &svcVideoFrame() const { return m_svcVideoFrame; }

    static SvcVideoFrameEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_svcVideoFrameEventId = 0;
    qint64 m_senderUserId = 0;
    SvcVideoFrame m_svcVideoFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(SvcVideoFrameEvent)

} // namespace client_server_protocol
