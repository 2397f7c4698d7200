#pragma once

#include "attachment_set.h"
#include "network_message_class.h"
#include "response.h"
#include "text_message_set.h"

#include <QMap>

namespace client_server_protocol {

// One page of a room's text messages, the attachments of those messages and, per message of the page, the
// number of messages in its discussion. It carries no error: a refused request is answered by a server error
// event instead.
class TextMessagesInRoomResponse : public Response
{
public:
    TextMessagesInRoomResponse(); // the null response
    TextMessagesInRoomResponse(quint32 requestId, qint64 roomId, qint64 parentMessageId,
                               const TextMessageSet &textMessages, const AttachmentSet &attachments,
                               const QMap<qint64, qint32> &commentCountByMessageId);

    qint64 roomId() const { return m_roomId; }
    // 0 for a page of top-level messages.
    qint64 parentMessageId() const { return m_parentMessageId; }
    const TextMessageSet &textMessages() const { return m_textMessages; }
    const AttachmentSet &attachments() const { return m_attachments; }
    const QMap<qint64, qint32> &commentCountByMessageId() const { return m_commentCountByMessageId; }

    static TextMessagesInRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The page, the attachments and the counts by their sizes only.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_parentMessageId = 0;
    TextMessageSet m_textMessages;
    AttachmentSet m_attachments;
    QMap<qint64, qint32> m_commentCountByMessageId;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesInRoomResponse)

} // namespace client_server_protocol
