#include "notify_screen_sharing_finished_command.h"

#include "message_fields.h"

namespace client_server_protocol {

NotifyScreenSharingFinishedCommand::NotifyScreenSharingFinishedCommand()
    : NetworkMessage(NetworkMessageType::NotifyScreenSharingFinishedCommand, true)
{
}

NotifyScreenSharingFinishedCommand::NotifyScreenSharingFinishedCommand(qint64 roomId)
    : NetworkMessage(NetworkMessageType::NotifyScreenSharingFinishedCommand, false)
    , m_roomId(roomId)
{
}

auto NotifyScreenSharingFinishedCommand::wireFields()
{
    return messageFields(field<"m_roomId">(&NotifyScreenSharingFinishedCommand::m_roomId));
}

TESMAR_MESSAGE_CODEC(NotifyScreenSharingFinishedCommand)

} // namespace client_server_protocol
