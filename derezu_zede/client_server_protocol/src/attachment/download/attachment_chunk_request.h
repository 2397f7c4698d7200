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

    AttachmentChunkRequest(); // the null request
    AttachmentChunkRequest(quint32 requestId, qint64 attachmentId, qint64 dataChunkOffset, int dataChunkLength);

    qint64 attachmentId() const { return m_attachmentId; }
    qint64 dataChunkOffset() const { return m_dataChunkOffset; }
    int dataChunkLength() const { return m_dataChunkLength; }

    static AttachmentChunkRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    qint64 m_dataChunkOffset = 0;
    int m_dataChunkLength = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChunkRequest)

} // namespace client_server_protocol
