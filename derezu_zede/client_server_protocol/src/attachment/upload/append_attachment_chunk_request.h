#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QByteArray>

namespace client_server_protocol {

// One chunk of an upload: the bytes that belong at the offset of the attachment's file.
class AppendAttachmentChunkRequest : public Request
{
    // The debug text shows the chunk by its size only.
#define AppendAttachmentChunkRequest_FIELDS(F)                                                                         \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(qint64, chunkOffset, {}, Value)                                                                                  \
    F(QByteArray, chunkData, {}, Size)
    TESMAR_REQUEST_FIELDS(AppendAttachmentChunkRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AppendAttachmentChunkRequest)

} // namespace client_server_protocol
