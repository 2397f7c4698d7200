#pragma once

// The database the engine benchmarks run on: a real SQLite file in a temporary folder under the storage cache,
// filled through the cache's DAOs, and the engine started over it once the rows are in.

#include "entity_enumerations.h"
#include "room_properties.h"
#include "user_properties.h"
#include "user_to_room_relation_properties.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>

class Engine;
class StorageCache;

namespace bench_population {

class UserRing;

// A public room as addPublicRoom stored it.
struct PublicRoom {
    qint64 roomId = 0;
    qint64 moderatorId = 0;
    // The plain members taken from the ring, in the order they joined.
    QList<qint64> ringMemberIds;
};

class EngineDatabase
{
public:
    // Opens fileName in a new temporary folder; the folder goes with this object.
    explicit EngineDatabase(const QString &fileName);

    StorageCache *cache() const { return m_cache; }
    QString filePath(const QString &fileName) const { return m_dir.filePath(fileName); }

    // count Active users named user0, user1, ..., the one at adminIndex (none when -1) an administrator; their ids
    // in that order.
    QList<qint64> addUsers(int count, int adminIndex, const UserProperties &properties = UserProperties());
    // The same with the properties of the user at each index.
    QList<qint64> addUsers(int count, int adminIndex, const std::function<UserProperties(int)> &propertiesAt);
    qint64 addRoom(const RoomType &type, const QString &name, const RoomProperties &properties = RoomProperties());
    void relate(qint64 userId, qint64 roomId, bool isModerator);
    void relate(qint64 userId, qint64 roomId, const UserToRoomRelationProperties &properties);

    // The public room "all" with every one of the users as a plain member, in their order.
    qint64 addRoomOfAll(const QList<qint64> &userIds);
    // A public room of memberCount members: a moderator from the ring, then plainMemberIds, then plain members
    // from the ring.
    PublicRoom addPublicRoom(const QString &name, int memberCount, const QList<qint64> &plainMemberIds, UserRing &ring);
    // A private chat of two members from the ring.
    qint64 addPrivateRoom(UserRing &ring);

    // Commits what was stored and starts the engine over the cache; the engine is deleted after the benchmarks.
    Engine *startEngine();

private:
    QTemporaryDir m_dir;
    StorageCache *m_cache;
};

// Hands out the ids of a list one after the other from index first, back to first after the last: the ordinary
// members of the rooms, while the ids before first stay for the requesters.
class UserRing
{
public:
    UserRing(const QList<qint64> &userIds, int first)
        : m_userIds(userIds)
        , m_first(first)
        , m_next(first)
    {
    }

    qint64 next()
    {
        const qint64 id = m_userIds.at(m_next);
        m_next = m_next + 1 < m_userIds.size() ? m_next + 1 : m_first;
        return id;
    }

private:
    QList<qint64> m_userIds;
    int m_first;
    int m_next;
};

} // namespace bench_population
