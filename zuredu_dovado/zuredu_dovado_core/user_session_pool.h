#pragma once

#include "client_type.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>

class TcpConnection;
class UserSession;
class ZureduDovado;

// Every live user session: found by id, by id hash and by user. It creates the sessions, applies the
// last-connection rule and relays every change of every session as one signal of its own.
class UserSessionPool : public QObject
{
    Q_OBJECT

public:
    explicit UserSessionPool(ZureduDovado *server);
    // The remaining sessions end without the pool announcing it: their listeners go with the server.
    ~UserSessionPool() override;

    UserSession *createUserSession(qint64 userId, const QByteArray &userSessionId, const ClientType &clientType,
                                   const QString &clientDeviceToken, const QString &voIpDeviceToken,
                                   const QByteArray &pushNotificationEncryptionKey,
                                   bool isClientSignedByProductionCertificate);

    UserSession *findByUserSessionId(const QByteArray &userSessionId) const;
    // The session by id as the doors take it: one that is ending (its logout, its user's suspension, deletion,
    // name or password change made) serves nothing and binds nothing from that change on, as if it were gone.
    UserSession *findServingByUserSessionId(const QByteArray &userSessionId) const;
    UserSession *findByUserSessionIdHash(const QByteArray &userSessionIdHash) const;
    QList<UserSession *> allUserSessions() const;
    // The most recently registered first.
    QList<UserSession *> allByUserId(qint64 userId) const;
    // allByUserId of each id in list order; an id named twice gives its sessions twice.
    QList<UserSession *> allByUserIds(const QList<qint64> &userIds) const;
    QList<UserSession *> allByClientType(const ClientType &clientType) const;
    // The sessions of the rooms' members, each once.
    QList<UserSession *> allByRoomIds(const QList<qint64> &roomIds) const;
    int userSessionCount() const { return static_cast<int>(m_userSessionsByUserSessionId.size()); }
    // Ends the session on request (a logout, an end asked from another client): its stored snapshot goes in the
    // open turn, which the answer follows, so a stop before the session is destroyed on a later turn does not bring
    // it back; no save writes the snapshot again meanwhile. The session goes once that turn is committed; a turn
    // rolled back brings the snapshot back, and the session goes on.
    void endUserSessionOnRequest(UserSession *session);

signals:
    void userSessionCreated(UserSession *);
    void userSessionIsAboutToBeDestroyed(UserSession *);
    // The change that ends the session (its user's suspension, say) is committed; the session itself goes a moment
    // later, once the change's answer is out. Emitted by whoever ends it.
    void userSessionEndingCommitted(UserSession *);
    void userSessionIdleStateChanged(UserSession *);
    void userSessionUserIntercomSummaryChanged(UserSession *);
    void userSessionDiagnosticSettingsChanged(UserSession *);
    void userSessionUdpCryptKeyChanged(UserSession *);
    void userSessionClientDeviceTokenChanged(UserSession *);
    void userSessionVoIpDeviceTokenChanged(UserSession *);
    void userSessionPushNotificationEncryptionKeyChanged(UserSession *);
    void userPushNotificationOptionsChanged(UserSession *);
    void lastConnectionForUserSessionIsAboutToBeDestroyed(UserSession *);

private slots:
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    void onUserSessionIdleStateChanged();
    void onUserSessionUserIntercomSummaryChanged();
    void onConnectionIsAboutToBeDestroyed(TcpConnection *connection);

private:
    ZureduDovado *m_server;
    QHash<QByteArray, UserSession *> m_userSessionsByUserSessionId;
    QHash<QByteArray, UserSession *> m_userSessionsByUserSessionIdHash;
    QMultiHash<qint64, UserSession *> m_userSessionsByUserId;
};
