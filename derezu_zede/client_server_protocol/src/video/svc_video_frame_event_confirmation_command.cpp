#include "svc_video_frame_event_confirmation_command.h"

#include "message_fields.h"

namespace client_server_protocol {

SvcVideoFrameEventConfirmationCommand::SvcVideoFrameEventConfirmationCommand()
    : NetworkMessage(NetworkMessageType::SvcVideoFrameEventConfirmationCommand, true)
{
}

SvcVideoFrameEventConfirmationCommand::SvcVideoFrameEventConfirmationCommand(qint64 svcVideoFrameEventId,
                                                                             qint64 clientUtcTimestampInMillis)
    : NetworkMessage(NetworkMessageType::SvcVideoFrameEventConfirmationCommand, false)
    , m_svcVideoFrameEventId(svcVideoFrameEventId)
    , m_clientUtcTimestampInMillis(clientUtcTimestampInMillis)
{
}

auto SvcVideoFrameEventConfirmationCommand::wireFields()
{
    return messageFields(
        field<"m_svcVideoFrameEventId">(&SvcVideoFrameEventConfirmationCommand::m_svcVideoFrameEventId),
        field<"m_clientUtcTimestampInMillis">(&SvcVideoFrameEventConfirmationCommand::m_clientUtcTimestampInMillis));
}

TESMAR_MESSAGE_CODEC(SvcVideoFrameEventConfirmationCommand)

} // namespace client_server_protocol
