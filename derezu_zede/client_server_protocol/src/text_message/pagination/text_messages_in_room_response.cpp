#include "text_messages_in_room_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"
#include "text_message_sync_wires.h"

namespace client_server_protocol {

using namespace sync_wires;
using namespace text_message_wires;

namespace {

// The discussion sizes as the bytes of a nested list: Int32 n, then n pairs of Int64 message id and Int32 count
// in ascending id. Elements after the pairs are ignored; a repeated id keeps its last count.
struct CommentCountsWire {
    using Counts = QMap<qint64, qint32>;
    static constexpr int elementCount = 1;

    static void write(ArgList &args, const Counts &counts)
    {
        ArgList nested;
        nested.reserve(5 + counts.size() * (9 + 5), 1 + 2 * counts.size());
        nested.appendInt32(static_cast<qint32>(counts.size()));
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            nested.appendInt64(it.key());
            nested.appendInt32(it.value());
        }
        args.appendByteArray(nested.toByteArray());
    }

    static Counts read(ArgReader &reader)
    {
        const QByteArray bytes = reader.readByteArray();
        Counts counts;
        if (reader.hasError())
            return counts;
        ArgList nested;
        qint32 count = 0;
        if (!ArgList::fromByteArray(bytes, &nested) || !nested.getInt32(0, &count) || count < 0) {
            reader.refuse();
            return counts;
        }
        // The count is not trusted for a size: the first missing pair ends the walk.
        for (qint32 i = 0; i < count; ++i) {
            qint64 messageId = 0;
            qint32 commentCount = 0;
            if (!nested.getInt64(2 * qsizetype(i) + 1, &messageId)
                || !nested.getInt32(2 * qsizetype(i) + 2, &commentCount)) {
                reader.refuse();
                return Counts();
            }
            counts.insert(messageId, commentCount);
        }
        return counts;
    }
};

} // namespace

TextMessagesInRoomResponse::TextMessagesInRoomResponse()
    : Response(NetworkMessageType::TextMessagesInRoomResponse)
{
}

TextMessagesInRoomResponse::TextMessagesInRoomResponse(quint32 requestId, qint64 roomId, qint64 parentMessageId,
                                                       const TextMessageSet &textMessages,
                                                       const AttachmentSet &attachments,
                                                       const QMap<qint64, qint32> &commentCountByMessageId)
    : Response(NetworkMessageType::TextMessagesInRoomResponse, requestId, ResponseError())
    , m_roomId(roomId)
    , m_parentMessageId(parentMessageId)
    , m_textMessages(textMessages)
    , m_attachments(attachments)
    , m_commentCountByMessageId(commentCountByMessageId)
{
}

auto TextMessagesInRoomResponse::wireFields()
{
    using R = TextMessagesInRoomResponse;
    return messageFields(WithoutErrorSlot(), field<"m_roomId">(&R::m_roomId),
                         field<"m_parentMessageId">(&R::m_parentMessageId),
                         field<"m_textMessages.size()", TextMessageSetWire>(&R::m_textMessages),
                         field<"m_attachments.size()", AttachmentSetWire>(&R::m_attachments),
                         field<"m_commentCountByMessageId.size()", CommentCountsWire>(&R::m_commentCountByMessageId));
}

TESMAR_MESSAGE_CODEC(TextMessagesInRoomResponse)

} // namespace client_server_protocol
