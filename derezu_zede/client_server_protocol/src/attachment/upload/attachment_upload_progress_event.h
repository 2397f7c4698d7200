#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// How far an attachment's upload has come: the bytes of its file stored so far, or, while the server verifies
// the checksum of the complete file, the bytes checked so far.
class AttachmentUploadProgressEvent : public NetworkMessage
{
#define AttachmentUploadProgressEvent_FIELDS(F)                                                                        \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(qint64, numberOfBytesDone, {}, Value)
    TESMAR_EVENT_FIELDS(AttachmentUploadProgressEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentUploadProgressEvent)

} // namespace client_server_protocol
