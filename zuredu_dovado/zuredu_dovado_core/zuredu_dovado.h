#pragma once

#include "host_port.h"
#include "zuredu_dovado_config.h"

#include <QObject>

class AttachmentFileStorage;
class DirectoryServerSynchronizer;
class Engine;
class EngineEventHandler;
class IntercomSummaryManager;
class PresenceStatusManager;
class PushNotificationSender;
class QTcpSocket;
class SslCertificateManager;
class TcpConnectionPool;
class TcpConnectionTracker;
class TcpListener;
class UdpDatagramProcessor;
class UserSession;
class UserSessionPool;
class ZureduDovadoHealthProbe;

// The root of the server's live state: the listener of the shared TLS port, the client connections, the user
// sessions and the managers and watchers that turn engine events and session changes into client messages.
// Every message decoded on any connection goes to the connection pool's message receiver. Main thread only.
class ZureduDovado : public QObject
{
    Q_OBJECT

public:
    ZureduDovado(const ZureduDovadoConfig &config, Engine *engine, QObject *parent);
    ~ZureduDovado() override;

    const ZureduDovadoConfig &config() const { return m_config; }
    qint64 startedUtcMillis() const { return m_startedUtcMillis; }
    Engine *engine() const { return m_engine; }
    TcpConnectionPool *tcpConnectionPool() const { return m_tcpConnectionPool; }
    // Admits every connection of the port (framed, HTTP and WebSocket), across rebuilt listeners: the reserve of
    // descriptors, the most connections, those of one peer that have not logged in.
    TcpConnectionTracker *connectionTracker() const { return m_connectionTracker; }
    UserSessionPool *userSessionPool() const { return m_userSessionPool; }
    PresenceStatusManager *presenceStatusManager() const { return m_presenceStatusManager; }
    IntercomSummaryManager *intercomSummaryManager() const { return m_intercomSummaryManager; }
    UdpDatagramProcessor *udpDatagramProcessor() const { return m_udpDatagramProcessor; }
    AttachmentFileStorage *attachmentFileStorage() const { return m_attachmentFileStorage; }
    PushNotificationSender *pushNotificationSender() const { return m_pushNotificationSender; }
    DirectoryServerSynchronizer *directoryServerSynchronizer() const { return m_directoryServerSynchronizer; }
    // Replaces the push sender, which the server then owns (tests record pushes with a sender of their own).
    void setPushNotificationSender(PushNotificationSender *sender);
    EngineEventHandler *engineEventHandler() const { return m_engineEventHandler; }
    ZureduDovadoHealthProbe *healthProbe() const { return m_healthProbe; }
    SslCertificateManager *sslCertificateManager() const { return m_sslCertificateManager; }

    // Where the current listener accepts connections; null before the first restartTcpUdpListeners.
    HostPort listeningHostPort() const;
    // Why the first listener could not listen (the address and the system's reason), empty while it listens. It
    // is not logged here: the owner tells it once it has closed what it built, so that a failed start ends on it.
    const QString &listenFailure() const { return m_listenFailure; }

    // How long a failed rebuild of the listener waits before it tries again, at most.
    static constexpr int kMaxListenerRetryIntervalMsec = 60000;

public slots:
    // Builds the listener anew with the current certificate, on the address and port in use (the configured
    // ones the first time); the UDP socket is bound to the same port the first time and keeps it. A listener that
    // cannot listen at start-up ends the event loop with exit code 1, as does a UDP socket that cannot bind; a
    // later rebuild that fails keeps the previous listener and tries again later.
    void restartTcpUdpListeners();

signals:
    void newHttpConnection(QTcpSocket *tcpSocket);
    void newWebSocketConnection(QTcpSocket *tcpSocket);

private slots:
    void onUserSessionUdpCryptKeyChanged(UserSession *session);

private:
    void connectListener(TcpListener *listener);
    void scheduleListenerRetry();

    ZureduDovadoConfig m_config;
    qint64 m_startedUtcMillis;
    Engine *m_engine;
    TcpConnectionPool *m_tcpConnectionPool = nullptr;
    UserSessionPool *m_userSessionPool = nullptr;
    PresenceStatusManager *m_presenceStatusManager = nullptr;
    IntercomSummaryManager *m_intercomSummaryManager = nullptr;
    UdpDatagramProcessor *m_udpDatagramProcessor = nullptr;
    AttachmentFileStorage *m_attachmentFileStorage = nullptr;
    PushNotificationSender *m_pushNotificationSender = nullptr;
    DirectoryServerSynchronizer *m_directoryServerSynchronizer = nullptr;
    EngineEventHandler *m_engineEventHandler = nullptr;
    TcpListener *m_tcpListener = nullptr;
    TcpConnectionTracker *m_connectionTracker = nullptr;
    ZureduDovadoHealthProbe *m_healthProbe = nullptr;
    SslCertificateManager *m_sslCertificateManager = nullptr;
    // The address and port that the first listener bound, which every rebuild keeps, and on which the UDP
    // socket listens too.
    HostPort m_boundHostPort;
    QString m_listenFailure;
    int m_listenerRetryIntervalMsec = 0;
};
