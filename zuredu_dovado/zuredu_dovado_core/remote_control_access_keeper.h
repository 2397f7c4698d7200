#pragma once

#include "flat_set.h"

#include <QByteArray>
#include <QMap>
#include <QObject>

class UserSession;
class ZureduDovado;

// Remote control of one session's shared screen: per room, the users whom this session (the allowing side) lets
// control it. The allowed users' clients are kept informed with RemoteControlEnabledEvent: the complete list of a
// room after each change, the empty list to those who lose the permission, and the lists again to a session of
// theirs that starts later. No membership or permission check is made: the keeper holds what the allowing client
// sent, and nothing of it outlives the session.
//
// Only a keeper that holds a permission listens to the session pool, so that the start of a session costs nothing
// in the keepers of sessions that share nothing.
//
// Owned by its user session, without a Qt parent. Main thread only.
class RemoteControlAccessKeeper : public QObject
{
    Q_OBJECT

public:
    RemoteControlAccessKeeper(ZureduDovado *server, const QByteArray &userSessionId);
    ~RemoteControlAccessKeeper() override;

    // The allowed users of the room (sorted and free of repeats, as the request decodes them); an empty set
    // withdraws the room.
    void setEnabledUserIds(qint64 roomId, const FlatSet<qint64> &enabledUserIds);
    // The screen sharing in the room ended.
    void disableForRoom(qint64 roomId);
    bool isRemoteControlEnabled(qint64 userId, qint64 roomId) const;
    // Withdraws every room, in ascending room order.
    void disableAll();

    // The session pool's signals.
    void onUserSessionCreated(UserSession *userSession);
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    // The lists that name the user of that session, to every session of that user; runs a turn after the session
    // was created, so that the login that created it has bound its connection.
    void resendToUserSession(const QByteArray &userSessionId);

private:
    // The user of the owning session, or -1 when the pool no longer holds it.
    qint64 allowerUserId() const;
    void sendToUsers(const FlatSet<qint64> &recipientUserIds, qint64 roomId,
                     const FlatSet<qint64> &enabledUserIds) const;
    // Listens to the pool while some room has allowed users.
    void followSessionPool(bool wasHoldingAny);

    ZureduDovado *m_server;
    // A copy: cheap (shared data), and valid whatever the order in which the session releases its members.
    QByteArray m_userSessionId;
    // A room without allowed users has no entry.
    QMap<qint64, FlatSet<qint64>> m_enabledUserIdsByRoomId;
};
