#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A receiver confirms one SvcVideoFrameEvent by its id, with its own time; the server steers the receiver's
// quality level by it and answers nothing.
class SvcVideoFrameEventConfirmationCommand : public NetworkMessage
{
public:
    SvcVideoFrameEventConfirmationCommand(); // the null command
    SvcVideoFrameEventConfirmationCommand(qint64 svcVideoFrameEventId, qint64 clientUtcTimestampInMillis);

    qint64 svcVideoFrameEventId() const { return m_svcVideoFrameEventId; }
    qint64 clientUtcTimestampInMillis() const { return m_clientUtcTimestampInMillis; }

    static SvcVideoFrameEventConfirmationCommand fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_svcVideoFrameEventId = 0;
    qint64 m_clientUtcTimestampInMillis = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(SvcVideoFrameEventConfirmationCommand)

} // namespace client_server_protocol
