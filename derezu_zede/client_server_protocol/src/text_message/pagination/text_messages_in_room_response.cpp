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

// The page, the attachments and the counts by their sizes only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessagesInRoomResponse, WithoutErrorSlot())

} // namespace client_server_protocol
