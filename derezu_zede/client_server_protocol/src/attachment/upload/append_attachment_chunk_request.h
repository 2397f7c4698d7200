#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QByteArray>

namespace client_server_protocol {

// One chunk of an upload: the bytes that belong at the offset of the attachment's file.
class AppendAttachmentChunkRequest : public Request
{
public:
    AppendAttachmentChunkRequest(); // the null request
    AppendAttachmentChunkRequest(quint32 requestId, qint64 attachmentId, qint64 chunkOffset,
                                 const QByteArray &chunkData);

    qint64 attachmentId() const { return m_attachmentId; }
    qint64 chunkOffset() const { return m_chunkOffset; }
    const QByteArray &chunkData() const { return m_chunkData; }

    static AppendAttachmentChunkRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The chunk by its size only.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    qint64 m_chunkOffset = 0;
    QByteArray m_chunkData;
};

TESMAR_NETWORK_MESSAGE_CLASS(AppendAttachmentChunkRequest)

} // namespace client_server_protocol
