/*
 * Fills a temporary database with users, rooms and memberships and then starts the engine over it.
 * The ids that addUsers returns go into a UserRing, from which the room methods draw members, so
 * users come first, then rooms, then startEngine. All rows go through the DAOs of the one cache
 * that the engine is later given.
 */
#include "engine_population.h"

#include "bench_support.h"
#include "engine.h"
#include "room.h"
#include "room_dao.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "user.h"
#include "user_dao.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_dao.h"

namespace bench_population {

// The file path comes from m_dir, so m_dir has to stay declared before m_cache.
EngineDatabase::EngineDatabase(const QString &fileName)
    : m_cache(StorageCache::create(new storage_impl::StorageImpl(m_dir.filePath(fileName)), nullptr))
{
}

QList<qint64> EngineDatabase::addUsers(int count, int adminIndex, const UserProperties &properties)
{
    // The lambda holds properties by reference, which is enough because it is called only while
    // this call runs.
    return addUsers(count, adminIndex, [&properties](int) { return properties; });
}

QList<qint64> EngineDatabase::addUsers(int count, int adminIndex,
                                       const std::function<UserProperties(int)> &propertiesAt)
{
    UserDao *users = m_cache->userDao();
    QList<qint64> userIds;
    userIds.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Each user is stored before the next id is requested. An adminIndex outside 0 to count -
        // 1 makes nobody an administrator.
        const qint64 id = users->nextUserId();
        users->insertOrReplaceUser(User(id, QStringLiteral("user%1").arg(i), QStringLiteral("!"), UserStatus::Active,
                                        i == adminIndex, propertiesAt(i), 1, 1));
        userIds.append(id);
    }
    return userIds;
}

qint64 EngineDatabase::addRoom(const RoomType &type, const QString &name, const RoomProperties &properties)
{
    RoomDao *rooms = m_cache->roomDao();
    const qint64 roomId = rooms->nextRoomId();
    rooms->insertOrReplaceRoom(Room(roomId, type, name, properties, 1, 1));
    return roomId;
}

void EngineDatabase::relate(qint64 userId, qint64 roomId, bool isModerator)
{
    // Everything but the moderator flag keeps its default value.
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    relate(userId, roomId, properties);
}

void EngineDatabase::relate(qint64 userId, qint64 roomId, const UserToRoomRelationProperties &properties)
{
    m_cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(UserToRoomRelation(userId, roomId, properties));
}

qint64 EngineDatabase::addRoomOfAll(const QList<qint64> &userIds)
{
    const qint64 roomId = addRoom(RoomType::Public, QStringLiteral("all"));
    for (qint64 userId : userIds)
        relate(userId, roomId, false);
    return roomId;
}

PublicRoom EngineDatabase::addPublicRoom(const QString &name, int memberCount, const QList<qint64> &plainMemberIds,
                                         UserRing &ring)
{
    PublicRoom room;
    room.roomId = addRoom(RoomType::Public, name);
    // The moderator takes the first id from the ring and is not listed in ringMemberIds.
    room.moderatorId = ring.next();
    relate(room.moderatorId, room.roomId, true);
    for (qint64 userId : plainMemberIds)
        relate(userId, room.roomId, false);
    // Starts at the members already in, the moderator and the given ones: with memberCount 10 and
    // two given, it runs from 3 to 9 and draws seven from the ring. A memberCount that is already
    // reached draws none, and the room keeps all the given members. The ring needs enough distinct
    // ids for one room, or it comes round to somebody who is already in it.
    for (int members = 1 + int(plainMemberIds.size()); members < memberCount; ++members) {
        const qint64 userId = ring.next();
        relate(userId, room.roomId, false);
        room.ringMemberIds.append(userId);
    }
    return room;
}

qint64 EngineDatabase::addPrivateRoom(UserRing &ring)
{
    const qint64 roomId = addRoom(RoomType::Private, QString());
    // The two members differ only if the ring hands out at least two ids.
    relate(ring.next(), roomId, false);
    relate(ring.next(), roomId, false);
    return roomId;
}

Engine *EngineDatabase::startEngine()
{
    bench_support::finishTurn();
    Engine *engine = Engine::create(m_cache, nullptr);
    // Registered after anything the caller registered before this call, so the engine is deleted
    // ahead of it. The database object has to live until then.
    bench_support::atExit([engine] { delete engine; });
    return engine;
}

} // namespace bench_population
