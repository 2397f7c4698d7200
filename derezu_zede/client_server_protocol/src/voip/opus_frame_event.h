#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// An Opus voice frame relayed to a listening session over UDP, with its sender and the RTP source number the
// server gave the sender's connection.
class OpusFrameEvent : public NetworkMessage
{
public:
    OpusFrameEvent(); // the null event: a null frame, sender and ssrc 0
    OpusFrameEvent(qint64 senderUserId, qint32 ssrc, const TesmarAudioFrame &audioFrame);

    qint64 senderUserId() const { return m_senderUserId; }
    qint32 ssrc() const { return m_ssrc; }
    const TesmarAudioFrame &audioFrame() const { return m_audioFrame; }

    static OpusFrameEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_senderUserId = 0;
    qint32 m_ssrc = 0;
    TesmarAudioFrame m_audioFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(OpusFrameEvent)

} // namespace client_server_protocol
