#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A receiver confirms one SvcVideoFrameEvent by its id, with its own time; the server steers the receiver's
// quality level by it and answers nothing.
class SvcVideoFrameEventConfirmationCommand : public NetworkMessage
{
#define SvcVideoFrameEventConfirmationCommand_FIELDS(F)                                                                \
    F(qint64, svcVideoFrameEventId, {}, Value)                                                                         \
    F(qint64, clientUtcTimestampInMillis, {}, Value)
    TESMAR_EVENT_FIELDS(SvcVideoFrameEventConfirmationCommand)
};

TESMAR_NETWORK_MESSAGE_CLASS(SvcVideoFrameEventConfirmationCommand)

} // namespace client_server_protocol
