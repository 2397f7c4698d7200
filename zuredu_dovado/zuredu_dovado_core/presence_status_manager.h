#pragma once

#include "presence_status.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class TcpConnection;
class UserSession;
class ZureduDovado;

// The presence status that other users see for each user: the user's own choice while logged in, otherwise
// derived from the user's sessions (Away when every desktop and mobile session is idle or unreachable,
// BusyMeeting during an intercom conversation). Every change goes to the administrators and the user's room mates
// as a PresenceStatusChangedEvent. Session changes take effect on the next turn of the event loop, once the change
// has run to its end; the users changed in one turn are refreshed together, so that a burst of logins into a big
// room costs one look-up of the related connections per turn rather than one per login, and each connection gets
// one event per turn whose map holds every change it is to hear of. Main thread only.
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
    void refreshScheduledFinalPresenceStatuses();

private:
    PresenceStatus computeFinalPresenceStatus(qint64 userId) const;
    bool isEveryNonWebUserSessionIsIdleOrNoConnections(const QList<UserSession *> &userSessions) const;

    ZureduDovado *m_server;
    QHash<qint64, PresenceStatus> m_userSelectedPresenceStatuses;
    QHash<qint64, PresenceStatus> m_finalPresenceStatuses;
    // The users to refresh on the next turn, in the order of their first change, each once.
    QList<qint64> m_userIdsToRefresh;
    QSet<qint64> m_userIdsToRefreshSet;
    bool m_isRefreshScheduled = false;
};
