#include "attachment_checksum_calculation_progress_broadcast.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentChecksumCalculationProgressBroadcast::AttachmentChecksumCalculationProgressBroadcast()
    : NetworkMessage(NetworkMessageType::AttachmentChecksumCalculationProgressBroadcast, true)
{
}

AttachmentChecksumCalculationProgressBroadcast::AttachmentChecksumCalculationProgressBroadcast(qint64 attachmentId,
                                                                                               qint64 numberOfBytesDone)
    : NetworkMessage(NetworkMessageType::AttachmentChecksumCalculationProgressBroadcast, false)
    , m_attachmentId(attachmentId)
    , m_numberOfBytesDone(numberOfBytesDone)
{
}

auto AttachmentChecksumCalculationProgressBroadcast::wireFields()
{
    return messageFields(
        field<"m_attachmentId">(&AttachmentChecksumCalculationProgressBroadcast::m_attachmentId),
        field<"m_numberOfBytesDone">(&AttachmentChecksumCalculationProgressBroadcast::m_numberOfBytesDone));
}

TESMAR_MESSAGE_CODEC(AttachmentChecksumCalculationProgressBroadcast)

} // namespace client_server_protocol
