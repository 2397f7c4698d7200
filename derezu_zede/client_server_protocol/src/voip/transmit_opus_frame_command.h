#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// An Opus voice frame from a client, over UDP, for one room, or for every room its sender talks to when the room
// id is -1.
class TransmitOpusFrameCommand : public NetworkMessage
{
public:
    TransmitOpusFrameCommand(); // the null command: room -1, a null frame
    TransmitOpusFrameCommand(qint64 roomId, const TesmarAudioFrame &audioFrame);

    qint64 roomId() const { return m_roomId; }
    const TesmarAudioFrame &audioFrame() const { return m_audioFrame; }

    static TransmitOpusFrameCommand fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
    TesmarAudioFrame m_audioFrame;
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitOpusFrameCommand)

} // namespace client_server_protocol
