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

#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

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
    QList<qint64> administratorIds;
    for (const User &user : m_server->engine()->userEngine()->allUsers()) {
        if (user.isAdmin())
            administratorIds.append(user.userId());
    }
    std::sort(administratorIds.begin(), administratorIds.end());
    const FlatSet<qint64> roomMateIds =
        m_server->engine()->userToRoomRelationEngine()->roomMateUserIdsByUserId(userId);

    QList<qint64> userIds;
    userIds.reserve(administratorIds.size() + roomMateIds.size());
    std::set_union(administratorIds.cbegin(), administratorIds.cend(), roomMateIds.begin(), roomMateIds.end(),
                   std::back_inserter(userIds));
    return connectionsOfUsers(userIds);
}

TcpConnectionList TcpConnectionFinder::connectionsOfAllUserSessions() const
{
    return firstConnectionsOf(m_server->userSessionPool()->allUserSessions());
}

TcpConnectionList TcpConnectionFinder::connectionsOfClientType(const ClientType &clientType) const
{
    return firstConnectionsOf(m_server->userSessionPool()->allByClientType(clientType));
}

TcpConnection *TcpConnectionFinder::firstConnectionOf(const UserSession *session) const
{
    return m_server->tcpConnectionPool()->firstByUserSessionId(session->userSessionId());
}

TcpConnectionList TcpConnectionFinder::firstConnectionsOf(const QList<UserSession *> &sessions) const
{
    TcpConnectionList connections;
    connections.reserve(sessions.size());
    for (const UserSession *session : sessions) {
        if (TcpConnection *connection = firstConnectionOf(session))
            connections.append(connection);
    }
    return connections;
}
