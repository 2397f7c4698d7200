#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// How far a client has come computing the checksum of the file it is about to upload; relayed unchanged to the
// users of the attachment's room.
class AttachmentChecksumCalculationProgressBroadcast : public NetworkMessage
{
#define AttachmentChecksumCalculationProgressBroadcast_FIELDS(F)                                                       \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(qint64, numberOfBytesDone, {}, Value)
    TESMAR_EVENT_FIELDS(AttachmentChecksumCalculationProgressBroadcast)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChecksumCalculationProgressBroadcast)

} // namespace client_server_protocol
