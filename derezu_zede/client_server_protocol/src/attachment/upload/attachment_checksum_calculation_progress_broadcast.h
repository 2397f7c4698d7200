#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// How far a client has come computing the checksum of the file it is about to upload; relayed unchanged to the
// users of the attachment's room.
class AttachmentChecksumCalculationProgressBroadcast : public NetworkMessage
{
public:
    AttachmentChecksumCalculationProgressBroadcast(); // the null broadcast
    AttachmentChecksumCalculationProgressBroadcast(qint64 attachmentId, qint64 numberOfBytesDone);

    qint64 attachmentId() const { return m_attachmentId; }
    qint64 numberOfBytesDone() const { return m_numberOfBytesDone; }

    static AttachmentChecksumCalculationProgressBroadcast fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    qint64 m_numberOfBytesDone = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChecksumCalculationProgressBroadcast)

} // namespace client_server_protocol
