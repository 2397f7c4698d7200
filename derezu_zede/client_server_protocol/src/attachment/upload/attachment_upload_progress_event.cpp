/*
 * Builds the upload progress event's codec from its two-field list.
 */
#include "attachment_upload_progress_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentUploadProgressEvent)

} // namespace client_server_protocol
