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
    using CommentCountByMessageId = QMap<qint64, qint32>;

#define TextMessagesInRoomResponse_FIELDS(F)                                                                           \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* 0 for a page of top-level messages. */                                                                          \
    F(qint64, parentMessageId, {}, Value)                                                                              \
    F(TextMessageSet, textMessages, {}, Size, Required, TextMessageSetWire)                                            \
    F(AttachmentSet, attachments, {}, Size, Required, AttachmentSetWire)                                               \
    F(CommentCountByMessageId, commentCountByMessageId, {}, Size, Required, CommentCountsWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TextMessagesInRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesInRoomResponse)

} // namespace client_server_protocol
