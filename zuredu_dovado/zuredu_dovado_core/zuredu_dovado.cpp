#include "zuredu_dovado.h"

#include "attachment_file_storage.h"
#include "attachment_upload_progress_event.h"
#include "can_users_change_password_change_watcher.h"
#include "directory_server_synchronizer.h"
#include "engine_event_handler.h"
#include "intercom_summary_manager.h"
#include "network_message.h"
#include "presence_status_manager.h"
#include "push_notification_sender.h"
#include "room_cache_warmer.h"
#include "room_engine.h"
#include "ssl_certificate_manager.h"
#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "tcp_connection_pool.h"
#include "tcp_connection_tracker.h"
#include "tcp_listener.h"
#include "udp_crypt_key_changed_event.h"
#include "udp_datagram_processor.h"
#include "udp_datagram_processor_handler.h"
#include "user_session.h"
#include "user_session_info_watcher.h"
#include "user_session_pool.h"
#include "user_session_preserver.h"
#include "users_intercom_permissions_change_watcher.h"
#include "zuredu_dovado_health_probe.h"

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>
#include <QDateTime>
#include <QDebug>
#include <QSharedPointer>
#include <QTimer>

namespace {

// A start-up failure: the event loop ends with exit code 1 as soon as it runs.
void scheduleExitWithFailure()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
}

// The one line of a new connection: who it comes from and what it speaks, once the listener has told.
void logConnection(const QTcpSocket *socket, const char *protocol)
{
    const auto *tls = qobject_cast<const QSslSocket *>(socket);
    qInfo().noquote() << QStringLiteral("Connection from %1:%2 (%3%4).")
                             .arg(socket->peerAddress().toString())
                             .arg(socket->peerPort())
                             .arg(QLatin1String(protocol),
                                  tls && tls->isEncrypted() ? QStringLiteral(" over TLS") : QString());
}

} // namespace

ZureduDovado::ZureduDovado(const ZureduDovadoConfig &config, Engine *engine, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_startedUtcMillis(QDateTime::currentMSecsSinceEpoch())
    , m_engine(engine)
{
    m_tcpConnectionPool = new TcpConnectionPool(this);
    m_userSessionPool = new UserSessionPool(this);
    m_presenceStatusManager = new PresenceStatusManager(this);
    m_intercomSummaryManager = new IntercomSummaryManager(this);
    // Attachment files: their upload progress goes to the members of the attachment's room.
    m_attachmentFileStorage = AttachmentFileStorage::create(
        m_engine, m_config.m_attachmentsDir, this,
        m_config.m_isDatabaseNew ? AttachmentFileStorage::StartingDatabase::MadeNow
                                 : AttachmentFileStorage::StartingDatabase::Existing);
    m_pushNotificationSender = PushNotificationSender::create(m_engine, m_config.m_pushServiceSettings, this);
    m_directoryServerSynchronizer = new DirectoryServerSynchronizer(m_engine, this);
    connect(m_attachmentFileStorage, &AttachmentFileStorage::uploadProgressForRoomMembers, this,
            [this](qint64 roomId, const client_server_protocol::AttachmentUploadProgressEvent &event) {
                TcpConnectionFinder(this).connectionsOfRoomMembers(roomId).sendToClients(event);
            });
    m_healthProbe = new ZureduDovadoHealthProbe(m_engine, m_config.m_attachmentsDir, this);
    m_sslCertificateManager = new SslCertificateManager(m_config.m_sslCertificateFileOptions, m_engine, this);

    // The socket workers hand decoded messages to their connections across threads in this form.
    qRegisterMetaType<QSharedPointer<client_server_protocol::NetworkMessage>>();

    // The watchers that turn session changes and engine events into client messages and snapshots.
    new UserSessionInfoWatcher(this);
    new UserSessionPreserver(this);
    m_engineEventHandler = new EngineEventHandler(this, this);
    new UsersIntercomPermissionsChangeWatcher(this);
    new CanUsersChangePasswordChangeWatcher(this);

    m_udpDatagramProcessor = new UdpDatagramProcessor(this);
    new UdpDatagramProcessorHandler(m_udpDatagramProcessor, this);

    connect(m_userSessionPool, &UserSessionPool::userSessionUdpCryptKeyChanged, this,
            &ZureduDovado::onUserSessionUdpCryptKeyChanged);
    connect(m_sslCertificateManager, &SslCertificateManager::changed, this, &ZureduDovado::restartTcpUdpListeners);

    // Last: the descriptors the server holds for good are open now (the database, the logs, the threads' wake-up
    // descriptors, the UDP socket), and the connections get what the limit leaves beyond them and the reserve.
    m_connectionTracker = new TcpConnectionTracker(this);
}

ZureduDovado::~ZureduDovado()
{
    // Sessions end while their connections still exist, then the connections.
    delete m_userSessionPool;
    m_userSessionPool = nullptr;
    delete m_tcpConnectionPool;
    m_tcpConnectionPool = nullptr;
}

void ZureduDovado::setPushNotificationSender(PushNotificationSender *sender)
{
    delete m_pushNotificationSender;
    m_pushNotificationSender = sender;
    sender->setParent(this);
}

HostPort ZureduDovado::listeningHostPort() const
{
    if (!m_tcpListener)
        return HostPort();
    return HostPort(m_tcpListener->serverAddress().toString(), m_tcpListener->serverPort());
}

void ZureduDovado::restartTcpUdpListeners()
{
    const SslCertificate &certificate = m_sslCertificateManager->sslCertificate();
    if (!m_tcpListener) {
        m_tcpListener = new TcpListener(m_config.m_listenHostPort, certificate.certificate(),
                                        certificate.privateKey(), this);
        connectListener(m_tcpListener);
        if (!m_tcpListener->isListening()) {
            m_listenFailure = QStringLiteral("The server cannot listen on %1 (%2).")
                                  .arg(m_config.m_listenHostPort.toAddressString(), m_tcpListener->listenError());
            scheduleExitWithFailure();
            return;
        }
        m_boundHostPort = listeningHostPort();
        // The one line that tells a person where to point the clients, whatever the debug lines say.
        const QString boundHost = m_boundHostPort.host().contains(QLatin1Char(':'))
                                      ? QLatin1Char('[') + m_boundHostPort.host() + QLatin1Char(']')
                                      : m_boundHostPort.host();
        qInfo().noquote() << QStringLiteral("Listening on %1:%2 (TLS, HTTP and WebSocket on TCP; UDP on the same "
                                            "port).")
                                 .arg(boundHost)
                                 .arg(m_boundHostPort.port());
        qInfo().noquote() << QStringLiteral("Connections: at most %1, with %2 of %3 descriptors kept in reserve; at "
                                            "most %4 per peer address before login.")
                                 .arg(m_connectionTracker->maxConnections())
                                 .arg(m_connectionTracker->descriptorReserve())
                                 .arg(m_connectionTracker->descriptorLimit())
                                 .arg(m_connectionTracker->maxPreLoginConnectionsPerPeer());
        m_udpDatagramProcessor->restartUdpListener(HostPort(m_config.m_listenHostPort.host(), m_boundHostPort.port()));
        // After the listener, so the start is not held up: the first clients are served between its slices.
        (new RoomCacheWarmer(m_engine, this))->start();
        m_engine->roomEngine()->resumeChatHistoryClearings();
        return;
    }

    // A rebuild keeps the address and port in use, also a port that the system chose. The old listener lets go
    // of the port for the new one, and takes it back when the new one cannot listen: established connections
    // belong to the connection pool and stay up either way.
    const HostPort hostPort = m_boundHostPort;
    m_tcpListener->close();
    auto *listener = new TcpListener(hostPort, certificate.certificate(), certificate.privateKey(), this);
    if (!listener->isListening()) {
        delete listener;
        const bool relistened = m_tcpListener->listen(QHostAddress(hostPort.host()), hostPort.port());
        qCritical() << "The server cannot listen on" << hostPort.toAddressString()
                    << "with the new certificate; it keeps the previous listener"
                    << (relistened ? "and tries again later." : "(which cannot listen either) and tries again later.");
        scheduleListenerRetry();
        return;
    }
    delete m_tcpListener;
    m_tcpListener = listener;
    m_listenerRetryIntervalMsec = 0;
    connectListener(m_tcpListener);
}

void ZureduDovado::connectListener(TcpListener *listener)
{
    listener->setConnectionTracker(m_connectionTracker);
    // Before the receivers below, which may hand the socket to another thread.
    connect(listener, &TcpListener::newDataFrameConnection, this,
            [](QTcpSocket *socket) { logConnection(socket, "messenger protocol"); });
    connect(listener, &TcpListener::newHttpConnection, this, [](QTcpSocket *socket) { logConnection(socket, "HTTP"); });
    connect(listener, &TcpListener::newWebSocketConnection, this,
            [](QTcpSocket *socket) { logConnection(socket, "WebSocket"); });
    connect(listener, &TcpListener::newDataFrameConnection, m_tcpConnectionPool,
            &TcpConnectionPool::onNewDataFrameConnection);
    connect(listener, &TcpListener::newHttpConnection, this, &ZureduDovado::newHttpConnection);
    connect(listener, &TcpListener::newWebSocketConnection, this, &ZureduDovado::newWebSocketConnection);
}

void ZureduDovado::scheduleListenerRetry()
{
    m_listenerRetryIntervalMsec = qBound(1000, m_listenerRetryIntervalMsec * 2, kMaxListenerRetryIntervalMsec);
    QTimer::singleShot(m_listenerRetryIntervalMsec, this, &ZureduDovado::restartTcpUdpListeners);
}

void ZureduDovado::onUserSessionUdpCryptKeyChanged(UserSession *session)
{
    // Every connection of the session learns the new key: whichever one the client reads, its datagrams keep
    // decrypting. An ending session learns none: its datagrams end with it.
    const client_server_protocol::UdpCryptKeyChangedEvent event(session->udpCryptKey());
    for (TcpConnection *connection : TcpConnectionFinder(this).allConnectionsOf(session))
        connection->sendToClient(event);
}
