#include "screen_video_frame_event.h"

#include "message_fields.h"

namespace client_server_protocol {

ScreenVideoFrameEvent::ScreenVideoFrameEvent()
    : NetworkMessage(NetworkMessageType::ScreenVideoFrameEvent, true)
{
}

ScreenVideoFrameEvent::ScreenVideoFrameEvent(qint64 roomId, qint64 screenPublisherUserId,
                                             const QByteArray &screenVideoFrameData)
    : NetworkMessage(NetworkMessageType::ScreenVideoFrameEvent, false)
    , m_roomId(roomId)
    , m_screenPublisherUserId(screenPublisherUserId)
    , m_screenVideoFrameData(screenVideoFrameData)
{
}

auto ScreenVideoFrameEvent::wireFields()
{
    return messageFields(field<"m_roomId">(&ScreenVideoFrameEvent::m_roomId),
                         field<"m_screenPublisherUserId">(&ScreenVideoFrameEvent::m_screenPublisherUserId),
                         field<"m_screenVideoFrameData.length()">(&ScreenVideoFrameEvent::m_screenVideoFrameData));
}

TESMAR_MESSAGE_CODEC(ScreenVideoFrameEvent)

} // namespace client_server_protocol
