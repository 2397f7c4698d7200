#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for a piece of an attachment's file: at most the given number of bytes from the offset.
class AttachmentChunkRequest : public Request
{
public:
    // What a client that names no length gets.
    static constexpr int DefaultDataChunkLength = 1024000;

#define AttachmentChunkRequest_FIELDS(F)                                                                               \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(qint64, dataChunkOffset, {}, Value)                                                                              \
    /* Older clients leave it out; one that is there must be an Int32. */                                              \
    F(int, dataChunkLength, {}, Value, Optional(DefaultDataChunkLength))
    TESMAR_REQUEST_FIELDS(AttachmentChunkRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChunkRequest)

} // namespace client_server_protocol
