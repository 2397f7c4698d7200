#pragma once

#include "network_message_class.h"
#include "response.h"
#include "text_message_set.h"

namespace client_server_protocol {

// The requested text messages. The written list stays within MaxTextMessagesBytes: messages from the lowest id
// upwards while they fit, the rest left out (and logged), with nothing on the wire to mark the cut. It carries
// no error.
class TextMessagesResponse : public Response
{
public:
    static constexpr int MaxTextMessagesBytes = 7549747;

    TextMessagesResponse(); // the null response
    TextMessagesResponse(quint32 requestId, const TextMessageSet &textMessages);

    const TextMessageSet &textMessages() const { return m_textMessages; }

    static TextMessagesResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The messages by their count only.
    QString toString() const override;

private:
    static auto wireFields();

    TextMessageSet m_textMessages;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesResponse)

} // namespace client_server_protocol
