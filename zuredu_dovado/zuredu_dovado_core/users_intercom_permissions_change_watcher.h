#pragma once

#include <QList>
#include <QObject>

class EngineEvent;
class UserSession;
class ZureduDovado;

// Keeps the intercom summaries of the sessions within the permissions: when a membership, a room, a user or the
// intercom part of the basic room permissions changes, the sessions it may concern lose the rooms in which their
// user may no longer listen, talk, watch or stream. A session whose summary shrinks announces it like any change.
class UsersIntercomPermissionsChangeWatcher : public QObject
{
    Q_OBJECT

public:
    // A child of the server.
    explicit UsersIntercomPermissionsChangeWatcher(ZureduDovado *server);

private:
    void onEngineEvent(const EngineEvent &event);
    void refilterUserSessions(const QList<UserSession *> &userSessions);
    // The sessions whose summary names the room in any of its sets.
    QList<UserSession *> userSessionsWithRoom(qint64 roomId) const;

    ZureduDovado *m_server;
};
