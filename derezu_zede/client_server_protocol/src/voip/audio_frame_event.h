#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// A voice frame of the older form relayed to a listening session over UDP, with its sender and the stream number
// the server gave the sender's connection.
class AudioFrameEvent : public NetworkMessage
{
public:
    AudioFrameEvent(); // the null event: a null frame, sender and channel 0
    AudioFrameEvent(qint64 senderUserId, qint32 audioChannelId, const OldTesmarAudioFrame &audioFrame);

    qint64 senderUserId() const { return m_senderUserId; }
    qint32 audioChannelId() const { return m_audioChannelId; }
    const OldTesmarAudioFrame &audioFrame() const { return m_audioFrame; }

    static AudioFrameEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_senderUserId = 0;
    qint32 m_audioChannelId = 0;
    OldTesmarAudioFrame m_audioFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(AudioFrameEvent)

} // namespace client_server_protocol
