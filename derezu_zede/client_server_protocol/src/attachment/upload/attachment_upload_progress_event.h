#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// How far an attachment's upload has come: the bytes of its file stored so far, or, while the server verifies
// the checksum of the complete file, the bytes checked so far.
class AttachmentUploadProgressEvent : public NetworkMessage
{
public:
    AttachmentUploadProgressEvent(); // the null event
    AttachmentUploadProgressEvent(qint64 attachmentId, qint64 numberOfBytesDone);

    qint64 attachmentId() const { return m_attachmentId; }
    qint64 numberOfBytesDone() const { return m_numberOfBytesDone; }

    static AttachmentUploadProgressEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    qint64 m_numberOfBytesDone = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentUploadProgressEvent)

} // namespace client_server_protocol
