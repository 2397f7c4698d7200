/*
 * Gathers from the engine the users and rooms one user may know, and packs their modification
 * times and the rooms' memberships into a chart. Both chart forms go through buildChart(), which
 * takes its users from users() and its rooms directly from the room engine. The asynchronous form
 * reads the engine on the calling thread and sends only the finished chart to the pool for
 * hashing.
 */
#include "users_to_rooms_chart_builder.h"

#include "engine.h"
#include "engine_text.h"
#include "pool_call.h"
#include "room_engine.h"
#include "text_message_engine.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <QDebug>
#include <QMap>
#include <QObject>
#include <QThreadPool>

#include <memory>

UsersToRoomsChartBuilder::UsersToRoomsChartBuilder(qint64 targetUserId, Engine *engine)
    : m_targetUserId(targetUserId)
    , m_engine(engine)
{
}

UsersToRoomsChart UsersToRoomsChartBuilder::chart() const
{
    return buildChart(true);
}

void UsersToRoomsChartBuilder::chartAsync(
    QObject *context, std::function<void(const UsersToRoomsChart &chart, const QByteArray &checksum)> done) const
{
    if (context == nullptr) {
        qCritical() << "UsersToRoomsChartBuilder: chartAsync needs a context object; nothing done.";
        return;
    }
    // The closures carry their own copy of the chart, so the pool thread never touches the engine
    // and later changes do not alter what is hashed.
    const UsersToRoomsChart chart = buildChart(true);
    // Both closures share this buffer: the pool job writes it and the answer reads it afterwards.
    // Shared ownership keeps it alive until the last closure is gone.
    auto answer = std::make_shared<QByteArray>();
    PoolCall::run(
        QThreadPool::globalInstance(), context, [chart, answer] { *answer = chart.checksum(); },
        [chart, answer, done = std::move(done)] { done(chart, *answer); });
}

UserSet UsersToRoomsChartBuilder::users(bool relatedOnly) const
{
    UserEngine *userEngine = m_engine->userEngine();
    const User target = userEngine->userByUserId(m_targetUserId);

    UserSet users;
    if (relatedOnly && !target.isAdmin()) {
        UserToRoomRelationEngine *relationEngine = m_engine->userToRoomRelationEngine();
        TextMessageEngine *textMessageEngine = m_engine->textMessageEngine();
        const QList<qint64> roomIds = relationEngine->roomIdsByUserId(m_targetUserId);
        // Duplicates may pile up here, as a member who also writes is found twice; the FlatSet
        // below removes them. In a room with members 2 and 3 and authors 3 and 4 the result is 2,
        // 3 and 4.
        QList<qint64> userIds;
        for (qint64 roomId : roomIds)
            userIds += relationEngine->userIdsByRoomId(roomId).values();
        for (qint64 roomId : roomIds) {
            for (qint64 authorId : textMessageEngine->userIdsWithTextMessagesInRoom(roomId))
                userIds.append(authorId);
        }
        users = userEngine->usersByUserIds(FlatSet<qint64>(userIds));
    } else {
        users = userEngine->allUsers();
    }

    // The target always knows itself, even in no room; a missing user counts as no administrator.
    if (target.isNull()) {
        qCritical() << EngineText::userNotFound(m_targetUserId);
        return users;
    }
    users.insert(target);
    return users;
}

UsersToRoomsChart UsersToRoomsChartBuilder::buildChart(bool relatedOnly) const
{
    RoomEngine *roomEngine = m_engine->roomEngine();
    const RoomSet rooms = relatedOnly ? roomEngine->roomsByUserId(m_targetUserId) : roomEngine->allRooms();

    QMap<qint64, qint64> userIdToLastModified;
    const UserSet knownUsers = users(relatedOnly);
    // The end hint makes insertion cheap when ids arrive in ascending order; a wrong hint costs
    // speed, not correctness.
    for (const User &user : knownUsers.users())
        userIdToLastModified.insert(userIdToLastModified.cend(), user.userId(), user.lastModifiedUtcMillis());
    QMap<qint64, qint64> roomIdToLastModified;
    for (const Room &room : rooms.rooms())
        roomIdToLastModified.insert(roomIdToLastModified.cend(), room.roomId(), room.lastModifiedUtcMillis());

    // Relations are asked for by the same rooms that were listed above, so the two parts of the
    // chart agree.
    const UserToRoomRelationSet relations =
        m_engine->userToRoomRelationEngine()->userToRoomRelationsByRoomIds(rooms.roomIds().values());
    return UsersToRoomsChart(m_targetUserId, userIdToLastModified, roomIdToLastModified, relations);
}
