#pragma once

#include "append_attachment_chunk_error.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The outcome of one uploaded chunk. It travels in the response's own outcome, never in its error: the error
// slot is always written empty and whatever a peer puts there is ignored.
class AppendAttachmentChunkResponse : public Response
{
#define AppendAttachmentChunkResponse_FIELDS(F)                                                                        \
    F(qint64, attachmentId, {})                                                                                        \
    /* The outcome of the chunk (error() is the response's empty ResponseError). */                                    \
    F(AppendAttachmentChunkError, chunkError, {AppendAttachmentChunkError::NoError})
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(AppendAttachmentChunkResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AppendAttachmentChunkResponse)

} // namespace client_server_protocol
