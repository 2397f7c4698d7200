#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// A voice frame of the older form from a client, over UDP, for the rooms its sender talks to.
class TransmitAudioFrameCommand : public NetworkMessage
{
public:
    TransmitAudioFrameCommand(); // the null command: a null frame
    explicit TransmitAudioFrameCommand(const OldTesmarAudioFrame &audioFrame);

    const OldTesmarAudioFrame &audioFrame() const { return m_audioFrame; }

    static TransmitAudioFrameCommand fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    OldTesmarAudioFrame m_audioFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitAudioFrameCommand)

} // namespace client_server_protocol
