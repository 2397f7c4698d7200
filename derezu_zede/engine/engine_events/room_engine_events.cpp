/*
 * Builds the printable text of the room, room picture, chat history and membership events. Events
 * of the same shape share a local helper that receives the class name and the ids, so their texts
 * differ in the name alone; the deleted membership has a shape of its own and fills its builder
 * directly. Ids are converted with QString::number before they are added.
 */
#include "room_engine_events.h"

#include "to_string_builder.h"

namespace {

// Serves the four events that print nothing but a room: created, updated, and picture updated or
// deleted.
QString roomIdText(const QString &className, qint64 roomId)
{
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_roomId"), QString::number(roomId));
    return builder.toString();
}

// The events that remove a room's content: what went, counted, and whom to tell.
QString roomContentRemovalText(const QString &className, qint64 roomId, const QList<qint64> &deletedAttachmentIds,
                               const QList<qint64> &usersToNotify)
{
    // Attachments appear as a number and users as a list: with attachments 4, 5 and 9 removed, the
    // text shows 3 under the size label, while the ids of the users to notify are passed on in
    // full.
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_roomId"), QString::number(roomId));
    builder.add(QStringLiteral("m_deletedAttachmentIds.size()"), QString::number(deletedAttachmentIds.size()));
    builder.addInt64List(QStringLiteral("m_usersToNotify"), usersToNotify);
    return builder.toString();
}

// The user comes before the room, in the parameters as in the text. Both are qint64, so a swapped
// call would compile and print each id under the wrong label.
QString membershipText(const QString &className, qint64 userId, qint64 roomId)
{
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_userId"), QString::number(userId));
    builder.add(QStringLiteral("m_roomId"), QString::number(roomId));
    return builder.toString();
}

} // namespace

QString RoomCreatedEngineEvent::toString() const
{
    return roomIdText(QStringLiteral("RoomCreatedEngineEvent"), m_roomId);
}

QString RoomUpdatedEngineEvent::toString() const
{
    return roomIdText(QStringLiteral("RoomUpdatedEngineEvent"), m_roomId);
}

QString RoomDeletedEngineEvent::toString() const
{
    return roomContentRemovalText(QStringLiteral("RoomDeletedEngineEvent"), m_roomId, m_deletedAttachmentIds,
                                  m_usersToNotify);
}

QString RoomPictureUpdatedEngineEvent::toString() const
{
    return roomIdText(QStringLiteral("RoomPictureUpdatedEngineEvent"), m_roomId);
}

QString RoomPictureDeletedEngineEvent::toString() const
{
    return roomIdText(QStringLiteral("RoomPictureDeletedEngineEvent"), m_roomId);
}

QString ChatHistoryClearedEngineEvent::toString() const
{
    return roomContentRemovalText(QStringLiteral("ChatHistoryClearedEngineEvent"), m_roomId, m_deletedAttachmentIds,
                                  m_usersToNotify);
}

QString UserToRoomRelationCreatedEngineEvent::toString() const
{
    return membershipText(QStringLiteral("UserToRoomRelationCreatedEngineEvent"), m_userId, m_roomId);
}

QString UserToRoomRelationUpdatedEngineEvent::toString() const
{
    return membershipText(QStringLiteral("UserToRoomRelationUpdatedEngineEvent"), m_userId, m_roomId);
}

QString UserToRoomRelationDeletedEngineEvent::toString() const
{
    // Begins like membershipText(), then adds the users to notify, which the created and updated
    // relations do not carry.
    ToStringBuilder builder(QStringLiteral("UserToRoomRelationDeletedEngineEvent"));
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    builder.add(QStringLiteral("m_roomId"), QString::number(m_roomId));
    builder.addInt64List(QStringLiteral("m_usersToNotify"), m_usersToNotify);
    return builder.toString();
}
