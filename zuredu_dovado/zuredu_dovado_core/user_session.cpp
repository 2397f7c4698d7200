/*
 * Holds the state of one client session and ties its lifetime to its connections and its UDP key.
 * Setters store the new value before they emit, so a slot that reads the session back sees the new
 * state. The key is drawn from the event loop soon after construction and again by a timer. When
 * the last connection goes, the session either stays for pushes or deletes itself. Its destructor
 * announces the end first and then takes down the connections still in the pool, so the server,
 * its pool and its engine must outlive it.
 */
#include "user_session.h"

#include "aes_crypt.h"
#include "engine.h"
#include "green_timer.h"
#include "random_util.h"
#include "remote_control_access_keeper.h"
#include "server_property_engine.h"
#include "svc_video_quality_manager.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "user.h"
#include "user_engine.h"
#include "user_session_expirer.h"
#include "user_session_id_hash.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <utility>

namespace {

constexpr int UserSessionIdSize = 32;
// One hour: 60 * 60 * 1000 ms.
constexpr int UdpCryptKeyRenewalIntervalMsec = 3600000;

} // namespace

// The initialisers depend on the order in which the header declares the members: the expirer reads
// clientType() from this half-built session, so m_clientType has to be set before
// m_userSessionExpirer, and emptyUserIntercomSummary() needs m_userId.
UserSession::UserSession(qint64 userId, const QByteArray &userSessionId, const ClientType &clientType,
                         const QString &clientDeviceToken, const QString &voIpDeviceToken,
                         const QByteArray &pushNotificationEncryptionKey, bool isClientSignedByProductionCertificate,
                         ZureduDovado *server, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
    , m_userSessionId(userSessionId)
    , m_userSessionIdHash(client_server_protocol::calculateUserSessionIdHash(userSessionId))
    , m_userSessionCreatedUtcInMillis(QDateTime::currentMSecsSinceEpoch())
    , m_clientType(clientType)
    , m_isClientSignedByProductionCertificate(isClientSignedByProductionCertificate)
    , m_server(server)
    , m_userSessionExpirer(new UserSessionExpirer(this, server->config()))
    , m_svcVideoQualityManager(new SvcVideoQualityManager(this))
    , m_remoteControlAccessKeeper(new RemoteControlAccessKeeper(server, userSessionId))
    , m_userIntercomSummary(emptyUserIntercomSummary())
    , m_clientDeviceToken(clientDeviceToken)
    , m_voIpDeviceToken(voIpDeviceToken)
    , m_pushNotificationEncryptionKey(pushNotificationEncryptionKey)
{
    // A green timer: a native one per session would make every object the main thread hands to another thread
    // search all the sessions' timers (Qt looks for the object's timers one by one).
    m_udpCryptKeyRenewalTimer = new GreenTimer(this);
    // Single shot, because renewUdpCryptKey() restarts the timer with each key it draws.
    m_udpCryptKeyRenewalTimer->setSingleShot(true);
    connect(m_udpCryptKeyRenewalTimer, &GreenTimer::timeout, this, &UserSession::renewUdpCryptKey);
    // The first key waits for the event loop: a signal emitted here would come before anyone could
    // connect to it. Until then udpCryptKey() is empty.
    QTimer::singleShot(0, this, &UserSession::renewUdpCryptKey);
    qDebug().nospace() << "UserSession created (userId: " << m_userId << ")";
}

UserSession::~UserSession()
{
    // Emitted while all members are intact, so listeners can still read the id and use the remote
    // control access keeper, which goes next.
    emit isAboutToBeDestroyed(this);
    delete m_remoteControlAccessKeeper;
    // From here on the getter returns null instead of a dangling pointer, also to code that runs
    // while the connections below are deleted.
    m_remoteControlAccessKeeper = nullptr;

    // The connections go with their session; each one's end no longer finds the session in the pool.
    const TcpConnectionList connections = m_server->tcpConnectionPool()->allByUserSessionId(m_userSessionId);
    for (TcpConnection *connection : connections)
        delete connection;

    const QString userName = m_server->engine()->userEngine()->userByUserId(m_userId).userName();
    qDebug().noquote().nospace() << "UserSession destroyed for user \"" << userName << "\" (" << m_clientType.name()
                                 << ")";
}

QByteArray UserSession::generateUserSessionId()
{
    return RandomUtil::randomBytes(UserSessionIdSize);
}

void UserSession::setClientDeviceToken(const QString &clientDeviceToken)
{
    if (m_clientDeviceToken == clientDeviceToken)
        return;
    m_clientDeviceToken = clientDeviceToken;
    emit clientDeviceTokenChanged(this);
}

void UserSession::setVoIpDeviceToken(const QString &voIpDeviceToken)
{
    if (m_voIpDeviceToken == voIpDeviceToken)
        return;
    m_voIpDeviceToken = voIpDeviceToken;
    emit voIpDeviceTokenChanged(this);
}

void UserSession::setPushNotificationEncryptionKey(const QByteArray &pushNotificationEncryptionKey)
{
    if (m_pushNotificationEncryptionKey == pushNotificationEncryptionKey)
        return;
    m_pushNotificationEncryptionKey = pushNotificationEncryptionKey;
    emit pushNotificationEncryptionKeyChanged(this);
}

void UserSession::setIdleState(bool isIdle)
{
    if (m_isIdle == isIdle)
        return;
    m_isIdle = isIdle;
    emit idleStateChanged();
}

void UserSession::setUserIntercomSummary(const UserIntercomSummary &userIntercomSummary)
{
    if (m_userIntercomSummary == userIntercomSummary)
        return;
    m_userIntercomSummary = userIntercomSummary;
    emit userIntercomSummaryChanged();
}

void UserSession::setUserSessionDiagnosticSettings(const UserSessionDiagnosticSettings &userSessionDiagnosticSettings)
{
    if (m_userSessionDiagnosticSettings == userSessionDiagnosticSettings)
        return;
    m_userSessionDiagnosticSettings = userSessionDiagnosticSettings;
    emit userSessionDiagnosticSettingsChanged(this);
}

void UserSession::setUserPushNotificationOptions(const UserPushNotificationOptions &userPushNotificationOptions)
{
    m_userPushNotificationOptions = userPushNotificationOptions;
    emit userPushNotificationOptionsChanged(this);
}

UserSessionInfo UserSession::toUserSessionInfo() const
{
    quint32 ipV4Address = 0;
    const TcpConnectionList connections = m_server->tcpConnectionPool()->allByUserSessionId(m_userSessionId);
    if (!connections.isEmpty()) {
        bool isIpV4 = false;
        const quint32 address = connections.first()->peerAddress().toIPv4Address(&isIpV4);
        if (isIpV4)
            ipV4Address = address;
    }
    return UserSessionInfo(m_userSessionIdHash, m_userSessionCreatedUtcInMillis, ipV4Address, m_clientType);
}

PushNotificationRecipient UserSession::pushNotificationRecipient() const
{
    const QByteArray serverId = m_server->engine()->serverPropertyEngine()->serverId();
    return PushNotificationRecipient(QString::fromLatin1(serverId.toHex()), m_userId, m_clientType, m_clientDeviceToken,
                                     m_voIpDeviceToken, m_isClientSignedByProductionCertificate,
                                     m_pushNotificationEncryptionKey);
}

const QString &UserSession::deviceTokenForVoIpPush() const
{
    return m_clientType == ClientType(ClientType::Android) ? m_clientDeviceToken : m_voIpDeviceToken;
}

void UserSession::onLastTcpConnectionForThisSessionIsAboutToBeDestroyed()
{
    // Reset before the choice below, so a mobile session that is kept does not carry these choices
    // over to its next connection.
    setUserIntercomSummary(emptyUserIntercomSummary());
    setUserSessionDiagnosticSettings(UserSessionDiagnosticSettings());

    if (m_clientType.isMobile() && !m_clientDeviceToken.isEmpty()) {
        m_pingTimes.clear();
        return;
    }
    qDebug().noquote() << "The" << m_clientType.name()
                       << "client UserSession will be deleted because the last TcpConnection with the client was "
                          "destroyed.";
    // Deferred, because the caller is in the middle of a connection's end and the destructor
    // deletes whatever connections the pool still lists for this session.
    deleteLater();
}

void UserSession::unmarkEnding()
{
    // Each call must match an earlier markEnding(). With two marks the first call leaves 1 and
    // announces nothing; the second reaches 0 and announces a waiting key. The exchange clears the
    // flag before the signal, so that key is announced once.
    --m_endingMarks;
    if (!isEnding() && std::exchange(m_isUdpCryptKeyUnheard, false))
        emit udpCryptKeyChanged(this);
}

void UserSession::renewUdpCryptKey()
{
    m_udpCryptKey = AesCrypt::generateKey();
    // Overwritten with each draw: several keys drawn while ending leave one announcement, for the
    // latest. The signal below goes out even then, for listeners other than the session's
    // connections.
    m_isUdpCryptKeyUnheard = isEnding();
    // Replaces a running countdown: a key drawn 40 minutes after the last one puts the next
    // renewal at 100 minutes, not 60.
    m_udpCryptKeyRenewalTimer->start(UdpCryptKeyRenewalIntervalMsec);
    emit udpCryptKeyChanged(this);
}

UserIntercomSummary UserSession::emptyUserIntercomSummary() const
{
    return UserIntercomSummary(m_userId, {}, {}, {}, {});
}
