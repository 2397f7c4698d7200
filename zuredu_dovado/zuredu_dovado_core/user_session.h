#pragma once

#include "client_type.h"
#include "push_notification_recipient.h"
#include "ping_times.h"
#include "user_intercom_summary.h"
#include "user_push_notification_options.h"
#include "user_session_diagnostic_settings.h"
#include "user_session_info.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class GreenTimer;
class RemoteControlAccessKeeper;
class SvcVideoQualityManager;
class UserSessionExpirer;
class ZureduDovado;

// One logged-in client: one user on one device or browser. Connections bind to it by its id; other clients know it
// only by the hash of that id. It remembers what the server needs between requests and announces every change.
class UserSession : public QObject
{
    Q_OBJECT

public:
    UserSession(qint64 userId, const QByteArray &userSessionId, const ClientType &clientType,
                const QString &clientDeviceToken, const QString &voIpDeviceToken,
                const QByteArray &pushNotificationEncryptionKey, bool isClientSignedByProductionCertificate,
                ZureduDovado *server, QObject *parent);
    ~UserSession() override;

    // 32 random bytes.
    static QByteArray generateUserSessionId();

    qint64 userId() const { return m_userId; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }
    qint64 userSessionCreatedUtcInMillis() const { return m_userSessionCreatedUtcInMillis; }
    const ClientType &clientType() const { return m_clientType; }
    bool isClientSignedByProductionCertificate() const { return m_isClientSignedByProductionCertificate; }
    ZureduDovado *server() const { return m_server; }
    UserSessionExpirer *userSessionExpirer() const { return m_userSessionExpirer; }
    SvcVideoQualityManager *svcVideoQualityManager() const { return m_svcVideoQualityManager; }
    RemoteControlAccessKeeper *remoteControlAccessKeeper() const { return m_remoteControlAccessKeeper; }
    const UserSessionDiagnosticSettings &userSessionDiagnosticSettings() const
    {
        return m_userSessionDiagnosticSettings;
    }
    bool isIdle() const { return m_isIdle; }
    const UserIntercomSummary &userIntercomSummary() const { return m_userIntercomSummary; }
    const PingTimes &pingTimes() const { return m_pingTimes; }
    // For the ping handler.
    PingTimes &pingTimes() { return m_pingTimes; }
    const QString &clientDeviceToken() const { return m_clientDeviceToken; }
    const QString &voIpDeviceToken() const { return m_voIpDeviceToken; }
    const QByteArray &pushNotificationEncryptionKey() const { return m_pushNotificationEncryptionKey; }
    const UserPushNotificationOptions &userPushNotificationOptions() const { return m_userPushNotificationOptions; }
    const QByteArray &udpCryptKey() const { return m_udpCryptKey; }
    // Draws a new UDP key, announces it and starts the hour of the next renewal anew. A client that logs in to a
    // session it had before is a new process whose counters start over: the datagrams of its new key are told
    // from copies of old ones by those counters, so it gets a key of its own.
    void renewUdpCryptKey();

    // Each setter announces a change; an equal value changes nothing, except the push options, which always do.
    void setClientDeviceToken(const QString &clientDeviceToken);
    void setVoIpDeviceToken(const QString &voIpDeviceToken);
    void setPushNotificationEncryptionKey(const QByteArray &pushNotificationEncryptionKey);
    void setIdleState(bool isIdle);
    void setUserIntercomSummary(const UserIntercomSummary &userIntercomSummary);
    void setUserSessionDiagnosticSettings(const UserSessionDiagnosticSettings &userSessionDiagnosticSettings);
    void setUserPushNotificationOptions(const UserPushNotificationOptions &userPushNotificationOptions);

    // Whether the session waits to end because it logged out, its user's name, password or status changed, or its
    // pushes went to another project: its stored snapshot went with that change's writes and is not written again. Each change marks it; a change
    // rolled back takes its mark back, and the session ends as long as another change still marks it.
    bool isEnding() const { return m_endingMarks > 0; }
    void markEnding() { ++m_endingMarks; }
    // The last mark taken back, the session serves again; a UDP key drawn while it was ending reached none of its
    // connections (nothing does then), so they are told it now.
    void unmarkEnding();

    // What other clients see of the session: hash, creation time, IPv4 address of its first connection, client.
    UserSessionInfo toUserSessionInfo() const;
    // Where incoming-call pushes go: the device token on Android, the VoIP token elsewhere.
    const QString &deviceTokenForVoIpPush() const;
    // A snapshot of the session for one push: the server id as it is now (in hexadecimal), the user, client type,
    // tokens, certificate flag and push key.
    PushNotificationRecipient pushNotificationRecipient() const;

    // The session's last connection is going away: its intercom and echo choices end with it, and the session
    // too, unless it is a mobile session that push notifications still reach.
    void onLastTcpConnectionForThisSessionIsAboutToBeDestroyed();

signals:
    void isAboutToBeDestroyed(UserSession *userSession);
    void idleStateChanged();
    void userIntercomSummaryChanged();
    void userSessionDiagnosticSettingsChanged(UserSession *userSession);
    void udpCryptKeyChanged(UserSession *userSession);
    void clientDeviceTokenChanged(UserSession *userSession);
    void voIpDeviceTokenChanged(UserSession *userSession);
    void pushNotificationEncryptionKeyChanged(UserSession *userSession);
    void userPushNotificationOptionsChanged(UserSession *userSession);

private:
    UserIntercomSummary emptyUserIntercomSummary() const;

    qint64 m_userId;
    QByteArray m_userSessionId;
    QByteArray m_userSessionIdHash;
    qint64 m_userSessionCreatedUtcInMillis;
    ClientType m_clientType;
    bool m_isClientSignedByProductionCertificate;
    ZureduDovado *m_server;
    UserSessionExpirer *m_userSessionExpirer;
    SvcVideoQualityManager *m_svcVideoQualityManager;
    // Owned; deleted by the destructor right after the session announced its end.
    RemoteControlAccessKeeper *m_remoteControlAccessKeeper;
    UserSessionDiagnosticSettings m_userSessionDiagnosticSettings;
    bool m_isIdle = false;
    int m_endingMarks = 0;
    // The key was drawn while the session was ending, and no connection of it has heard it yet.
    bool m_isUdpCryptKeyUnheard = false;
    UserIntercomSummary m_userIntercomSummary;
    PingTimes m_pingTimes;
    QString m_clientDeviceToken;
    QString m_voIpDeviceToken;
    QByteArray m_pushNotificationEncryptionKey;
    UserPushNotificationOptions m_userPushNotificationOptions;
    QByteArray m_udpCryptKey;
    GreenTimer *m_udpCryptKeyRenewalTimer = nullptr;
};
