#pragma once

#include "presence_status.h"

#include <QHash>
#include <QList>
#include <QObject>

class TcpConnection;
class UserSession;
class ZureduDovado;

// The presence status that other users see for each user: the user's own choice while logged in, otherwise
// derived from the user's sessions (Away when every desktop and mobile session is idle or unreachable,
// BusyMeeting during an intercom conversation). Every change goes to the administrators and the user's room mates
// as a PresenceStatusChangedEvent. Session changes take effect on the next turn of the event loop, once the change
// has run to its end. Main thread only.
class PresenceStatusManager : public QObject
{
    Q_OBJECT

public:
    explicit PresenceStatusManager(ZureduDovado *server);

    // The status last published for the user; for a user not published yet, it is computed now and kept without
    // telling anyone, so that a later refresh that finds the same status stays silent.
    PresenceStatus finalPresenceStatus(qint64 userId);
    // The user's own choice, kept until the server stops, whatever the user's sessions do meanwhile.
    void setUserSelectedPresenceStatus(qint64 userId, const PresenceStatus &presenceStatus);

private slots:
    void onUserSessionIdSet(TcpConnection *connection);
    void scheduleRefresh(UserSession *userSession);
    void scheduleRefreshByUserId(qint64 userId);
    void refreshFinalPresenceStatus(qint64 userId);

private:
    PresenceStatus computeFinalPresenceStatus(qint64 userId) const;
    bool isEveryNonWebUserSessionIsIdleOrNoConnections(const QList<UserSession *> &userSessions) const;

    ZureduDovado *m_server;
    QHash<qint64, PresenceStatus> m_userSelectedPresenceStatuses;
    QHash<qint64, PresenceStatus> m_finalPresenceStatuses;
};
