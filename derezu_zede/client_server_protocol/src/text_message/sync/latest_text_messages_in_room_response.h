#pragma once

#include "attachment_set.h"
#include "network_message_class.h"
#include "response.h"
#include "text_message_set.h"

namespace client_server_protocol {

// The newest text messages of a room beyond the requested bound, with all their attachments. It carries no
// error.
class LatestTextMessagesInRoomResponse : public Response
{
public:
    LatestTextMessagesInRoomResponse(); // the null response
    LatestTextMessagesInRoomResponse(quint32 requestId, qint64 roomId, const TextMessageSet &textMessages,
                                     const AttachmentSet &attachments);

    qint64 roomId() const { return m_roomId; }
    const TextMessageSet &textMessages() const { return m_textMessages; }
    const AttachmentSet &attachments() const { return m_attachments; }

    static LatestTextMessagesInRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The messages and attachments by their counts only.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    TextMessageSet m_textMessages;
    AttachmentSet m_attachments;
};

TESMAR_NETWORK_MESSAGE_CLASS(LatestTextMessagesInRoomResponse)

} // namespace client_server_protocol
