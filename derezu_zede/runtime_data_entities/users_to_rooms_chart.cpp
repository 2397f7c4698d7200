#include "users_to_rooms_chart.h"

#include "byte_array_writer.h"
#include "to_string_builder.h"

#include <QCryptographicHash>

UsersToRoomsChart::UsersToRoomsChart(qint64 targetUserId, const QMap<qint64, qint64> &userIdToLastModifiedPairs,
                                     const QMap<qint64, qint64> &roomIdToLastModifiedPairs,
                                     const UserToRoomRelationSet &userToRoomRelations)
    : m_isNull(false)
    , m_targetUserId(targetUserId)
    , m_userIdToLastModifiedPairs(userIdToLastModifiedPairs)
    , m_roomIdToLastModifiedPairs(roomIdToLastModifiedPairs)
    , m_userToRoomRelations(userToRoomRelations)
{
}

QByteArray UsersToRoomsChart::checksum() const
{
    QByteArray buffer;
    // The relation properties are short records; their size here is only a hint.
    buffer.reserve(1 + 8 + 16 * (m_userIdToLastModifiedPairs.size() + m_roomIdToLastModifiedPairs.size())
                   + 32 * m_userToRoomRelations.size());
    ByteArrayWriter::appendInt8(buffer, m_isNull ? 1 : 0);
    ByteArrayWriter::appendInt64(buffer, m_targetUserId);
    for (auto it = m_userIdToLastModifiedPairs.cbegin(); it != m_userIdToLastModifiedPairs.cend(); ++it) {
        ByteArrayWriter::appendInt64(buffer, it.key());
        ByteArrayWriter::appendInt64(buffer, it.value());
    }
    for (auto it = m_roomIdToLastModifiedPairs.cbegin(); it != m_roomIdToLastModifiedPairs.cend(); ++it) {
        ByteArrayWriter::appendInt64(buffer, it.key());
        ByteArrayWriter::appendInt64(buffer, it.value());
    }
    for (const UserToRoomRelation &relation : m_userToRoomRelations) {
        ByteArrayWriter::appendInt64(buffer, relation.userId());
        ByteArrayWriter::appendInt64(buffer, relation.roomId());
        buffer.append(relation.properties().toByteArray());
    }
    return QCryptographicHash::hash(buffer, QCryptographicHash::Sha1);
}

QString UsersToRoomsChart::toString() const
{
    static const QString className = QStringLiteral("UsersToRoomsChart");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_targetUserId"), QString::number(m_targetUserId));
    builder.add(QStringLiteral("m_userIdToLastModifiedPairs.size()"),
                QString::number(m_userIdToLastModifiedPairs.size()));
    builder.add(QStringLiteral("m_roomIdToLastModifiedPairs.size()"),
                QString::number(m_roomIdToLastModifiedPairs.size()));
    builder.add(QStringLiteral("m_userToRoomRelations.size()"), QString::number(m_userToRoomRelations.size()));
    return builder.toString();
}
