#include "transmit_audio_frame_command.h"

#include "audio_frame_serializer.h"
#include "message_fields.h"

using client_server_protocol_impl::AudioFrameSerializer;

namespace client_server_protocol {

TransmitAudioFrameCommand::TransmitAudioFrameCommand()
    : NetworkMessage(NetworkMessageType::TransmitAudioFrameCommand, true)
{
}

TransmitAudioFrameCommand::TransmitAudioFrameCommand(const OldTesmarAudioFrame &audioFrame)
    : NetworkMessage(NetworkMessageType::TransmitAudioFrameCommand, false)
    , m_audioFrame(audioFrame)
{
}

auto TransmitAudioFrameCommand::wireFields()
{
    return messageFields(field<"m_audioFrame.toString()", SerializedWire<OldTesmarAudioFrame, AudioFrameSerializer>>(
        &TransmitAudioFrameCommand::m_audioFrame));
}

TESMAR_MESSAGE_CODEC(TransmitAudioFrameCommand)

} // namespace client_server_protocol
