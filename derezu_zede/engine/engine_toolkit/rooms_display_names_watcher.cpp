#include "rooms_display_names_watcher.h"

#include "engine.h"
#include "engine_child_instance.h"
#include "engine_event.h"
#include "engine_text.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_set.h"
#include "user_to_room_relation_engine.h"

#include <QDebug>

#include <algorithm>

RoomsDisplayNamesWatcher::RoomsDisplayNamesWatcher(Engine *engine)
    : QObject(engine)
    , m_engine(engine)
{
}

RoomsDisplayNamesWatcher *RoomsDisplayNamesWatcher::instance(Engine *engine)
{
    // Names made from rolled-back writes are made again from what is stored, when next asked for.
    return engineChildInstance<RoomsDisplayNamesWatcher>(
        engine, QStringLiteral("RoomsDisplayNamesWatcher::instance"),
        [engine] { return new RoomsDisplayNamesWatcher(engine); },
        [](RoomsDisplayNamesWatcher *watcher) { watcher->m_roomDisplayNames.clear(); });
}

QString RoomsDisplayNamesWatcher::roomDisplayName(qint64 roomId, qint64 userId)
{
    QHash<qint64, QString> &names = m_roomDisplayNames[roomId];
    const auto found = names.constFind(userId);
    if (found != names.cend())
        return found.value();
    const QString name = composeRoomDisplayName(roomId, userId, m_engine);
    names.insert(userId, name);
    return name;
}

QString RoomsDisplayNamesWatcher::composeRoomDisplayName(qint64 roomId, qint64 userId, Engine *engine)
{
    const Room room = engine->roomEngine()->roomByRoomId(roomId);
    if (room.isNull()) {
        qCritical() << EngineText::roomNotFound(roomId);
        return QString::number(roomId);
    }
    if (room.roomType() == RoomType::Public && !room.roomName().isEmpty())
        return room.roomName();
    return composeFrom(room, engine->userEngine()->usersByRoomId(roomId), userId);
}

QString RoomsDisplayNamesWatcher::composeFrom(const Room &room, const UserSet &members, qint64 userId)
{
    const bool isPrivate = room.roomType() == RoomType::Private;
    if (!isPrivate && !room.roomName().isEmpty())
        return room.roomName();
    QString name;
    for (const User &member : members.users()) {
        if (isPrivate && member.userId() == userId)
            continue;
        if (!name.isEmpty())
            name += QLatin1String(", ");
        name += member.displayName();
    }
    return name.isEmpty() ? QString::number(room.roomId()) : name;
}

void RoomsDisplayNamesWatcher::onEngineEvent(const EngineEvent &engineEvent)
{
    switch (engineEvent.type().value()) {
    case EngineEventType::UserUpdated: {
        const qint64 userId = static_cast<const UserUpdatedEngineEvent &>(engineEvent).user().userId();
        for (qint64 roomId : m_engine->userToRoomRelationEngine()->roomIdsByUserId(userId))
            refreshRoom(roomId);
        break;
    }
    case EngineEventType::UserDeleted: {
        // The user's memberships went before, each refreshing its room; the user's own views are of no use now.
        const qint64 userId = static_cast<const UserDeletedEngineEvent &>(engineEvent).userId();
        QList<qint64> roomIds;
        for (auto it = m_roomDisplayNames.begin(); it != m_roomDisplayNames.end(); ++it) {
            if (it.value().remove(userId))
                roomIds.append(it.key());
        }
        std::sort(roomIds.begin(), roomIds.end());
        for (qint64 roomId : std::as_const(roomIds))
            refreshRoom(roomId);
        break;
    }
    case EngineEventType::RoomUpdated:
        refreshRoom(static_cast<const RoomUpdatedEngineEvent &>(engineEvent).roomId());
        break;
    case EngineEventType::RoomDeleted:
        m_roomDisplayNames.remove(static_cast<const RoomDeletedEngineEvent &>(engineEvent).roomId());
        break;
    // A member joining or leaving changes the names of unnamed rooms and private chats.
    case EngineEventType::UserToRoomRelationCreated: {
        const auto &created = static_cast<const UserToRoomRelationCreatedEngineEvent &>(engineEvent);
        refreshRoom(created.roomId(), created.userId());
        break;
    }
    case EngineEventType::UserToRoomRelationDeleted: {
        const auto &deleted = static_cast<const UserToRoomRelationDeletedEngineEvent &>(engineEvent);
        refreshRoom(deleted.roomId(), deleted.userId());
        break;
    }
    default:
        break;
    }
}

void RoomsDisplayNamesWatcher::refreshRoom(qint64 roomId, qint64 memberUserId)
{
    const auto cached = m_roomDisplayNames.find(roomId);
    if (cached == m_roomDisplayNames.end() || cached.value().isEmpty())
        return;
    const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    if (room.isNull())
        return; // its names go with its deletion event
    const bool isNamedPublicRoom = room.roomType() == RoomType::Public && !room.roomName().isEmpty();
    // The room and its members are read once for all its viewers, and a public room's name is the same for all.
    const UserSet members = isNamedPublicRoom ? UserSet() : m_engine->userEngine()->usersByRoomId(roomId);
    FlatSet<qint64> memberIds;
    if (isNamedPublicRoom && memberUserId != 0) {
        // A stored name does not depend on the members: only the view of one who comes back can be out of date.
        // So a large room's deletion, one departure after another, never reads its members.
        if (m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(memberUserId, roomId).isNull())
            return;
        memberIds.insert(memberUserId);
    } else {
        memberIds = m_engine->userToRoomRelationEngine()->userIdsByRoomId(roomId);
    }
    const QString publicName = room.roomType() == RoomType::Public ? composeFrom(room, members, 0) : QString();

    // Only members are refreshed: a viewer who has left keeps the name seen last.
    QList<qint64> changed;
    QHash<qint64, QString> &names = cached.value();
    for (qint64 memberId : memberIds) {
        const auto name = names.find(memberId);
        if (name == names.end())
            continue;
        const QString fresh = room.roomType() == RoomType::Public ? publicName : composeFrom(room, members, memberId);
        if (fresh != name.value()) {
            name.value() = fresh;
            changed.append(memberId);
        }
    }
    // After all names are stored, so a receiver reading any of them sees the new ones; highest id first.
    for (auto it = changed.crbegin(); it != changed.crend(); ++it)
        emit roomDisplayNameChanged(roomId, *it);
}
