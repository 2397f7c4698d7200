#pragma once

#include "client_type.h"
#include "tcp_connection_list.h"

#include <QByteArray>
#include <QList>

class TcpConnection;
class UserSession;
class ZureduDovado;

// Recipient lists: the connections that reach a user, users, a room's members, a user's room mates or every
// session, one connection per session (the most recently bound), so that each logged-in client gets a message once.
// Sessions without a connection contribute nothing, and so do sessions that are ending: from the change that ends
// one, no event reaches it. Whatever is sent to a session's connections is sent to the ones found here: this is
// where that rule is asked (reaches), for every kind of message.
class TcpConnectionFinder
{
public:
    explicit TcpConnectionFinder(ZureduDovado *server)
        : m_server(server)
    {
    }

    TcpConnection *firstConnectionOfUserSession(const QByteArray &userSessionId) const;
    // Every connection of the session, not only the newest, for what each of its views shows on its own (a camera's
    // frames, the session's UDP key); none while it is ending.
    TcpConnectionList allConnectionsOf(const UserSession *session) const;
    TcpConnectionList connectionsOfUser(qint64 userId) const;
    // Each connection once, in the order of the ids.
    TcpConnectionList connectionsOfUsers(const QList<qint64> &userIds) const;
    TcpConnectionList connectionsOfRoomMembers(qint64 roomId) const;
    // Everyone who shares a room with the user, the user too when a member of any room.
    TcpConnectionList connectionsOfRoomMates(qint64 userId) const;
    // The administrators and the user's room mates, in ascending user id order.
    TcpConnectionList connectionsOfUsersRelatedTo(qint64 userId) const;
    // connectionsOfUsersRelatedTo of each of the users, in their order, worked out together: the administrators
    // are found once and each related user's connections once, however many of the users they are related to.
    QList<TcpConnectionList> connectionsOfUsersRelatedToEach(const QList<qint64> &userIds) const;
    TcpConnectionList connectionsOfAllUserSessions() const;
    TcpConnectionList connectionsOfClientType(const ClientType &clientType) const;

    // Whether anything sent now may reach the session's connections: not once the change that ends it is made. For
    // work done for a session before anything is sent to it (a camera frame cut to its quality).
    static bool reaches(const UserSession *session);

private:
    QList<qint64> administratorIds() const;
    TcpConnection *firstConnectionOf(const UserSession *session) const;
    TcpConnectionList firstConnectionsOf(const QList<UserSession *> &sessions) const;

    ZureduDovado *m_server;
};
