#include "unread_text_messages_summary.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

UnreadTextMessagesSummary::UnreadTextMessagesSummary(qint64 userId,
                                                     const QMap<qint64, FlatSet<qint64>> &unreadTextMessageIdsByRoomId)
    : m_isNull(false)
    , m_userId(userId)
    , m_unreadTextMessageIdsByRoomId(unreadTextMessageIdsByRoomId)
{
}

int UnreadTextMessagesSummary::unreadTextMessageCount(qint64 roomId) const
{
    const auto it = m_unreadTextMessageIdsByRoomId.constFind(roomId);
    return it == m_unreadTextMessageIdsByRoomId.cend() ? 0 : int(it->size());
}

QByteArray UnreadTextMessagesSummary::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendInt64(m_userId);
    for (auto it = m_unreadTextMessageIdsByRoomId.cbegin(); it != m_unreadTextMessageIdsByRoomId.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendInt64List(it.value().values());
    }
    return args.toByteArray();
}

UnreadTextMessagesSummary UnreadTextMessagesSummary::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return UnreadTextMessagesSummary();
    ArgReader reader(bytes);
    const qint64 userId = reader.readInt64();
    QMap<qint64, FlatSet<qint64>> unreadByRoomId;
    while (reader.hasNext()) {
        const qint64 roomId = reader.readInt64();
        FlatSet<qint64> ids(reader.readInt64List());
        if (reader.hasError())
            break;
        unreadByRoomId.insert(roomId, ids);
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return UnreadTextMessagesSummary();
    }
    return UnreadTextMessagesSummary(userId, unreadByRoomId);
}
