#pragma once

#include "append_attachment_chunk_error.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The outcome of one uploaded chunk. It travels in the response's own outcome, never in its error: the error
// slot is always written empty and whatever a peer puts there is ignored.
class AppendAttachmentChunkResponse : public Response
{
public:
    AppendAttachmentChunkResponse(); // the null response: attachment 0, NoError
    AppendAttachmentChunkResponse(quint32 requestId, qint64 attachmentId, AppendAttachmentChunkError error);

    qint64 attachmentId() const { return m_attachmentId; }
    // The outcome of the chunk (error() is the response's empty ResponseError).
    AppendAttachmentChunkError chunkError() const { return m_error; }

    static AppendAttachmentChunkResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    AppendAttachmentChunkError m_error = AppendAttachmentChunkError::NoError;
};

TESMAR_NETWORK_MESSAGE_CLASS(AppendAttachmentChunkResponse)

} // namespace client_server_protocol
