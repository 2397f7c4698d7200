/*
 * Turns the question of who is to be told something into the connections to write to. User ids, a
 * room, a client type or a session id lead to sessions in the session pool, and firstConnectionOf
 * then takes one connection for each session, or none for a session that is ending. The relation
 * queries first gather ids from the engine and merge them in ascending order. Nothing is kept
 * between calls, so a list is right for the moment it was made.
 */
#include "tcp_connection_finder.h"

#include "engine.h"
#include "flat_set.h"
#include "tcp_connection_pool.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_set.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

// The copy keeps the set's order, which decides the order of the connections that
// connectionsOfUsers builds from it.
QList<qint64> toList(const FlatSet<qint64> &ids)
{
    return QList<qint64>(ids.begin(), ids.end());
}

} // namespace

TcpConnection *TcpConnectionFinder::firstConnectionOfUserSession(const QByteArray &userSessionId) const
{
    const UserSession *session = m_server->userSessionPool()->findByUserSessionId(userSessionId);
    return session ? firstConnectionOf(session) : nullptr;
}

TcpConnectionList TcpConnectionFinder::connectionsOfUser(qint64 userId) const
{
    return firstConnectionsOf(m_server->userSessionPool()->allByUserId(userId));
}

TcpConnectionList TcpConnectionFinder::connectionsOfUsers(const QList<qint64> &userIds) const
{
    TcpConnectionList connections;
    // Guards against an id given twice: {7, 7} finds the same sessions again, and the set lets
    // their connections into the list the first time only. The order comes from the list, since a
    // QSet has none.
    QSet<TcpConnection *> listed;
    listed.reserve(userIds.size());
    for (qint64 userId : userIds) {
        for (UserSession *session : m_server->userSessionPool()->allByUserId(userId)) {
            TcpConnection *connection = firstConnectionOf(session);
            if (connection && !listed.contains(connection)) {
                listed.insert(connection);
                connections.append(connection);
            }
        }
    }
    return connections;
}

TcpConnectionList TcpConnectionFinder::connectionsOfRoomMembers(qint64 roomId) const
{
    return connectionsOfUsers(toList(m_server->engine()->userEngine()->userIdsByRoomId(roomId)));
}

TcpConnectionList TcpConnectionFinder::connectionsOfRoomMates(qint64 userId) const
{
    return connectionsOfUsers(
        toList(m_server->engine()->userToRoomRelationEngine()->roomMateUserIdsByUserId(userId)));
}

TcpConnectionList TcpConnectionFinder::connectionsOfUsersRelatedTo(qint64 userId) const
{
    // One id in gives one list out, even if that list is empty, so constFirst has an element to
    // take.
    return connectionsOfUsersRelatedToEach({userId}).constFirst();
}

QList<TcpConnectionList> TcpConnectionFinder::connectionsOfUsersRelatedToEach(const QList<qint64> &userIds) const
{
    const QList<qint64> administrators = administratorIds();
    UserToRoomRelationEngine *relations = m_server->engine()->userToRoomRelationEngine();
    // Users in one room share most of their related users: each one's connections are looked up once.
    QHash<qint64, TcpConnectionList> connectionsByUserId;
    QList<TcpConnectionList> result;
    result.reserve(userIds.size());
    QList<qint64> relatedIds;
    for (qint64 userId : userIds) {
        const FlatSet<qint64> roomMateIds = relations->roomMateUserIdsByUserId(userId);
        // std::set_union appends through the back inserter, so ids left from the previous user
        // would end up among this user's recipients.
        relatedIds.clear();
        // Both ranges must be in ascending order, which is why administratorIds sorts. An id found
        // in both comes out once: administrators {2, 5} and room mates {3, 5} give {2, 3, 5}.
        std::set_union(administrators.cbegin(), administrators.cend(), roomMateIds.begin(), roomMateIds.end(),
                       std::back_inserter(relatedIds));
        // Distinct users have distinct sessions and a connection serves one session: no connection comes twice.
        TcpConnectionList connections;
        for (qint64 relatedId : std::as_const(relatedIds)) {
            auto it = connectionsByUserId.constFind(relatedId);
            // A user without a connection is stored too, as an empty list, so that the pools are
            // not asked again for the next user related to them.
            if (it == connectionsByUserId.cend())
                it = connectionsByUserId.insert(relatedId, connectionsOfUser(relatedId));
            connections.append(it.value());
        }
        result.append(connections);
    }
    return result;
}

TcpConnectionList TcpConnectionFinder::connectionsOfAllUserSessions() const
{
    return firstConnectionsOf(m_server->userSessionPool()->allUserSessions());
}

TcpConnectionList TcpConnectionFinder::connectionsOfClientType(const ClientType &clientType) const
{
    return firstConnectionsOf(m_server->userSessionPool()->allByClientType(clientType));
}

QList<qint64> TcpConnectionFinder::administratorIds() const
{
    QList<qint64> administratorIds;
    for (const User &user : m_server->engine()->userEngine()->allUsers()) {
        if (user.isAdmin())
            administratorIds.append(user.userId());
    }
    std::sort(administratorIds.begin(), administratorIds.end());
    return administratorIds;
}

bool TcpConnectionFinder::reaches(const UserSession *session)
{
    return !session->isEnding();
}

TcpConnection *TcpConnectionFinder::firstConnectionOf(const UserSession *session) const
{
    // Asked before the pool, so that a connection still bound to an ending session is not handed
    // out.
    if (!reaches(session))
        return nullptr;
    return m_server->tcpConnectionPool()->firstByUserSessionId(session->userSessionId());
}

TcpConnectionList TcpConnectionFinder::allConnectionsOf(const UserSession *session) const
{
    if (!reaches(session))
        return {};
    return m_server->tcpConnectionPool()->allByUserSessionId(session->userSessionId());
}

TcpConnectionList TcpConnectionFinder::firstConnectionsOf(const QList<UserSession *> &sessions) const
{
    TcpConnectionList connections;
    connections.reserve(sessions.size());
    for (const UserSession *session : sessions) {
        // Ending and unconnected sessions are left out, so the result can be shorter than sessions
        // and its indexes do not match theirs.
        if (TcpConnection *connection = firstConnectionOf(session))
            connections.append(connection);
    }
    return connections;
}
