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
public:
    TextMessageBundleResponse(); // the null response
    TextMessageBundleResponse(quint32 requestId, const TextMessageSet &textMessages, const AttachmentSet &attachments);

    const TextMessageSet &textMessages() const { return m_textMessages; }
    const AttachmentSet &attachments() const { return m_attachments; }

    // A list the serializers refuse gives the null response with only their own log lines.
    static TextMessageBundleResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The messages and attachments by their counts only.
    QString toString() const override;

private:
    static auto wireFields();

    TextMessageSet m_textMessages;
    AttachmentSet m_attachments;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageBundleResponse)

} // namespace client_server_protocol
