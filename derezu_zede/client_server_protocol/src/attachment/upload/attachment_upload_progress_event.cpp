#include "attachment_upload_progress_event.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentUploadProgressEvent::AttachmentUploadProgressEvent()
    : NetworkMessage(NetworkMessageType::AttachmentUploadProgressEvent, true)
{
}

AttachmentUploadProgressEvent::AttachmentUploadProgressEvent(qint64 attachmentId, qint64 numberOfBytesDone)
    : NetworkMessage(NetworkMessageType::AttachmentUploadProgressEvent, false)
    , m_attachmentId(attachmentId)
    , m_numberOfBytesDone(numberOfBytesDone)
{
}

auto AttachmentUploadProgressEvent::wireFields()
{
    return messageFields(field<"m_attachmentId">(&AttachmentUploadProgressEvent::m_attachmentId),
                         field<"m_numberOfBytesDone">(&AttachmentUploadProgressEvent::m_numberOfBytesDone));
}

TESMAR_MESSAGE_CODEC(AttachmentUploadProgressEvent)

} // namespace client_server_protocol
