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
    /* Preceded on the wire by the error slot, always empty. */                                                        \
    F(qint64, attachmentId, {}, Value, Required, EmptyErrorSlotAndIdWire)                                              \
    /* The outcome of the chunk (error() is the response's empty ResponseError). Older servers leave it out; */        \
    /* a response without one does not say the chunk was stored. */                                                    \
    F(AppendAttachmentChunkError, chunkError, {AppendAttachmentChunkError::NoError}, Labelled(Name, "m_error.name()"), \
      Optional(AppendAttachmentChunkError::UnknownError), ChunkOutcomeWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(AppendAttachmentChunkResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AppendAttachmentChunkResponse)

} // namespace client_server_protocol
