#include "audio_frame_event.h"

#include "audio_frame_serializer.h"
#include "message_fields.h"

using client_server_protocol_impl::AudioFrameSerializer;

namespace client_server_protocol {

AudioFrameEvent::AudioFrameEvent()
    : NetworkMessage(NetworkMessageType::AudioFrameEvent, true)
{
}

AudioFrameEvent::AudioFrameEvent(qint64 senderUserId, qint32 audioChannelId, const OldTesmarAudioFrame &audioFrame)
    : NetworkMessage(NetworkMessageType::AudioFrameEvent, false)
    , m_senderUserId(senderUserId)
    , m_audioChannelId(audioChannelId)
    , m_audioFrame(audioFrame)
{
}

auto AudioFrameEvent::wireFields()
{
    return messageFields(field<"m_senderUserId">(&AudioFrameEvent::m_senderUserId),
                         field<"m_audioChannelId">(&AudioFrameEvent::m_audioChannelId),
                         field<"m_audioFrame.toString()", SerializedWire<OldTesmarAudioFrame, AudioFrameSerializer>>(
                             &AudioFrameEvent::m_audioFrame));
}

TESMAR_MESSAGE_CODEC(AudioFrameEvent)

} // namespace client_server_protocol
