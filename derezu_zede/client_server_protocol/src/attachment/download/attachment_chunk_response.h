#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// A piece of an attachment's file: the bytes read from the requested offset, fewer than asked for at the end of
// the file, none with the error when the piece could not be read.
class AttachmentChunkResponse : public Response
{
public:
    AttachmentChunkResponse(); // the null response
    AttachmentChunkResponse(quint32 requestId, const ResponseError &error, qint64 attachmentId, qint64 offset,
                            const QByteArray &data);

    qint64 attachmentId() const { return m_attachmentId; }
    qint64 offset() const { return m_offset; }
    const QByteArray &data() const { return m_data; }

    static AttachmentChunkResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The data by its size only.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    qint64 m_offset = 0;
    QByteArray m_data;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChunkResponse)

} // namespace client_server_protocol
