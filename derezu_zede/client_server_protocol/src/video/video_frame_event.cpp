/*
 * Spells out the event's constructors and its field table by hand, then hands the table to the
 * codec macro.
 */
#include "video_frame_event.h"

#include "message_fields.h"
#include "tesmar_video_frame_serializer.h"

using client_server_protocol_impl::TesmarVideoFrameSerializer;

namespace client_server_protocol {

VideoFrameEvent::VideoFrameEvent()
    : NetworkMessage(NetworkMessageType::VideoFrameEvent, true)
{
}

VideoFrameEvent::VideoFrameEvent(qint64 senderUserId, const TesmarVideoFrame &videoFrame)
    : NetworkMessage(NetworkMessageType::VideoFrameEvent, false)
    , m_senderUserId(senderUserId)
    , m_videoFrame(videoFrame)
{
}

// The return type is deduced from the body, so this definition has to stand above any code that
// calls it, the codec included.
auto VideoFrameEvent::wireFields()
{
    return messageFields(field<"m_senderUserId">(&VideoFrameEvent::m_senderUserId),
                         field<"m_videoFrame.toString()", SerializedWire<TesmarVideoFrame, TesmarVideoFrameSerializer>>(
                             &VideoFrameEvent::m_videoFrame));
}

TESMAR_MESSAGE_CODEC(VideoFrameEvent)

} // namespace client_server_protocol
