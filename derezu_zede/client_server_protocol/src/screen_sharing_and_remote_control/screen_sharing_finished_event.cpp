#include "screen_sharing_finished_event.h"

#include "message_fields.h"

namespace client_server_protocol {

ScreenSharingFinishedEvent::ScreenSharingFinishedEvent()
    : NetworkMessage(NetworkMessageType::ScreenSharingFinishedEvent, true)
{
}

ScreenSharingFinishedEvent::ScreenSharingFinishedEvent(qint64 roomId, qint64 screenPublisherUserId)
    : NetworkMessage(NetworkMessageType::ScreenSharingFinishedEvent, false)
    , m_roomId(roomId)
    , m_screenPublisherUserId(screenPublisherUserId)
{
}

auto ScreenSharingFinishedEvent::wireFields()
{
    return messageFields(field<"m_roomId">(&ScreenSharingFinishedEvent::m_roomId),
                         field<"m_screenPublisherUserId">(&ScreenSharingFinishedEvent::m_screenPublisherUserId));
}

TESMAR_MESSAGE_CODEC(ScreenSharingFinishedEvent)

} // namespace client_server_protocol
