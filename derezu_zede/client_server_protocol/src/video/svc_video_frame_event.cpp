#include "svc_video_frame_event.h"

#include "message_fields.h"
#include "svc_video_frame_serializer.h"

using client_server_protocol_impl::SvcVideoFrameSerializer;

namespace client_server_protocol {

SvcVideoFrameEvent::SvcVideoFrameEvent()
    : NetworkMessage(NetworkMessageType::SvcVideoFrameEvent, true)
{
}

SvcVideoFrameEvent::SvcVideoFrameEvent(qint64 svcVideoFrameEventId, qint64 senderUserId,
                                       const SvcVideoFrame &svcVideoFrame)
    : NetworkMessage(NetworkMessageType::SvcVideoFrameEvent, false)
    , m_svcVideoFrameEventId(svcVideoFrameEventId)
    , m_senderUserId(senderUserId)
    , m_svcVideoFrame(svcVideoFrame)
{
}

auto SvcVideoFrameEvent::wireFields()
{
    return messageFields(field<"m_svcVideoFrameEventId">(&SvcVideoFrameEvent::m_svcVideoFrameEventId),
                         field<"m_senderUserId">(&SvcVideoFrameEvent::m_senderUserId),
                         field<"m_svcVideoFrame.toString()", SerializedWire<SvcVideoFrame, SvcVideoFrameSerializer>>(
                             &SvcVideoFrameEvent::m_svcVideoFrame));
}

TESMAR_MESSAGE_CODEC(SvcVideoFrameEvent)

} // namespace client_server_protocol
