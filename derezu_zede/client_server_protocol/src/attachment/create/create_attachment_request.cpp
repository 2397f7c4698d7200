/*
 * Turns the create request into an argument list and back, and into debug text. Reading and
 * writing both go through wireFields(), so they agree on the order of the fields.
 */
#include "create_attachment_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The order in the header's list is the wire order: room, text message, file name, file size.
TESMAR_WIRE_FIELDS_FROM_LIST(CreateAttachmentRequest)

CreateAttachmentRequest CreateAttachmentRequest::fromArgs(const ArgList &args)
{
    return decodeMessage<CreateAttachmentRequest>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
}

ArgList CreateAttachmentRequest::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

// The room travels before the text message, but the text names the text message first.
QString CreateAttachmentRequest::toString() const
{
    ToStringBuilder builder = messageTextBuilder(*this);
    // This list is separate from the wire fields, so a new field must be added here too.
    addMessageFields(
        builder, *this,
        messageFields(field<FieldPrint::Value, "m_textMessageId">(&CreateAttachmentRequest::m_textMessageId),
                      field<FieldPrint::Value, "m_roomId">(&CreateAttachmentRequest::m_roomId),
                      field<FieldPrint::Value, "m_fileName">(&CreateAttachmentRequest::m_fileName),
                      field<FieldPrint::Value, "m_fileSize">(&CreateAttachmentRequest::m_fileSize)));
    return builder.toString();
}

} // namespace client_server_protocol
