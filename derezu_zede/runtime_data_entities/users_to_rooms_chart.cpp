/*
 * Turns the whole chart into one run of bytes and hashes that. The null flag and the target user
 * come first, then the two modification maps, then the relations. Equal content gives equal map
 * bytes, because QMap iterates by ascending key whatever the insertion order.
 */
#include "users_to_rooms_chart.h"

#include "byte_array_writer.h"

#include <QCryptographicHash>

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
    // The relations enter in the iteration order of their set, each as 16 bytes of ids followed by
    // its serialized properties.
    for (const UserToRoomRelation &relation : m_userToRoomRelations) {
        ByteArrayWriter::appendInt64(buffer, relation.userId());
        ByteArrayWriter::appendInt64(buffer, relation.roomId());
        buffer.append(relation.properties().toByteArray());
    }
    return QCryptographicHash::hash(buffer, QCryptographicHash::Sha1);
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(UsersToRoomsChart)
