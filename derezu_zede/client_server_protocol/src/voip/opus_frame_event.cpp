#include "opus_frame_event.h"

#include "message_fields.h"
#include "opus_frame_serializer.h"

using client_server_protocol_impl::OpusFrameSerializer;

namespace client_server_protocol {

OpusFrameEvent::OpusFrameEvent()
    : NetworkMessage(NetworkMessageType::OpusFrameEvent, true)
{
}

OpusFrameEvent::OpusFrameEvent(qint64 senderUserId, qint32 ssrc, const TesmarAudioFrame &audioFrame)
    : NetworkMessage(NetworkMessageType::OpusFrameEvent, false)
    , m_senderUserId(senderUserId)
    , m_ssrc(ssrc)
    , m_audioFrame(audioFrame)
{
}

auto OpusFrameEvent::wireFields()
{
    return messageFields(field<"m_senderUserId">(&OpusFrameEvent::m_senderUserId),
                         field<"m_ssrc">(&OpusFrameEvent::m_ssrc),
                         field<"m_audioFrame.toString()", SerializedWire<TesmarAudioFrame, OpusFrameSerializer>>(
                             &OpusFrameEvent::m_audioFrame));
}

TESMAR_MESSAGE_CODEC(OpusFrameEvent)

} // namespace client_server_protocol
