#include "key_frame_for_screen_sharing_required_event.h"

#include "message_fields.h"

namespace client_server_protocol {

KeyFrameForScreenSharingRequiredEvent::KeyFrameForScreenSharingRequiredEvent()
    : NetworkMessage(NetworkMessageType::KeyFrameForScreenSharingRequiredEvent, true)
{
}

KeyFrameForScreenSharingRequiredEvent::KeyFrameForScreenSharingRequiredEvent(qint64 roomId)
    : NetworkMessage(NetworkMessageType::KeyFrameForScreenSharingRequiredEvent, false)
    , m_roomId(roomId)
{
}

auto KeyFrameForScreenSharingRequiredEvent::wireFields()
{
    return messageFields(MessageForm{.nullLabel = "isNull()"},
                         field<"m_roomId">(&KeyFrameForScreenSharingRequiredEvent::m_roomId));
}

TESMAR_MESSAGE_CODEC(KeyFrameForScreenSharingRequiredEvent)

} // namespace client_server_protocol
