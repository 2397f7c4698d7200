#pragma once

#include "attachment_set.h"
#include "network_message_class.h"
#include "response.h"
#include "text_message_set.h"

namespace client_server_protocol {

// The text messages of the requested rooms from their smallest wanted ids on, with their attachments. It carries
// no error.
class TextMessageBundleResponse : public Response
{
#define TextMessageBundleResponse_FIELDS(F)                                                                            \
    F(TextMessageSet, textMessages, {}, Size, Required, TextMessageSetWire)                                            \
    F(AttachmentSet, attachments, {}, Size, Required, AttachmentSetWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TextMessageBundleResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageBundleResponse)

} // namespace client_server_protocol
