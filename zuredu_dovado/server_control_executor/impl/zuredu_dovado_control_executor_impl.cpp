/*
 * Joins the connection, the message processor and a ping timer into the control link. Received
 * bytes are decoded in onIncomingMessage and passed on through the incomingMessage signal to the
 * processor; replies and pings are serialised in sendToServer and go out over the connection.
 */
#include "zuredu_dovado_control_executor_impl.h"

#include "client_connection.h"
#include "control_network_message_processor.h"

#include "control_messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <memory>

namespace zuredu_dovado_control_executor_impl {

using namespace zuredu_dovado_control_protocol;

namespace {
// The timer is not restarted on a connect, so a timed ping may follow the connect ping by less
// than 30 seconds.
constexpr int kPingIntervalMsec = 30000;
}

ZureduDovadoControlExecutorImpl::ZureduDovadoControlExecutorImpl(
    Engine *engine, const HostPort &controlServer, const HostPort &listening,
    const QList<QSslCertificate> &extraTrustedCertificates, QObject *parent)
    : ZureduDovadoControlExecutor(parent),
      m_engine(engine),
      m_clientConnection(new ClientConnection(controlServer, extraTrustedCertificates, this)),
      m_listeningHostPort(listening),
      m_processor(new NetworkMessageProcessor(this)),
      m_pingTimer(new QTimer(this))
{
    connect(m_clientConnection, &ClientConnection::incomingMessage, this,
            &ZureduDovadoControlExecutorImpl::onIncomingMessage);
    connect(m_clientConnection, &ClientConnection::connectedToServer, this,
            &ZureduDovadoControlExecutorImpl::onConnectedToServer);
    connect(m_pingTimer, &QTimer::timeout, this, &ZureduDovadoControlExecutorImpl::sendPingRequestToServer);
    // Runs from construction on, connected or not; a ping that falls due without a connected
    // socket is dropped by ClientConnection.
    m_pingTimer->start(kPingIntervalMsec);
}

ZureduDovadoControlExecutorImpl::~ZureduDovadoControlExecutorImpl() = default;

void ZureduDovadoControlExecutorImpl::start()
{
    m_clientConnection->start();
}

void ZureduDovadoControlExecutorImpl::sendToServer(const NetworkMessage &message)
{
    m_clientConnection->sendToServer(message.toByteArray());
}

void ZureduDovadoControlExecutorImpl::onIncomingMessage(const QByteArray &message)
{
    const std::unique_ptr<NetworkMessage> decoded(NetworkMessage::createFromByteArray(message));
    // A payload that cannot be decoded is dropped by itself; the connection stays open for the
    // next one.
    if (!decoded) {
        qCritical() << "Cannot create Message from QByteArray";
        return;
    }
    // The decoded message is destroyed when this method returns, so a receiver must copy what it
    // needs later.
    emit incomingMessage(*decoded);
}

void ZureduDovadoControlExecutorImpl::onConnectedToServer()
{
    // Sent at once, which makes a ping the first message on every new connection.
    sendPingRequestToServer();
}

void ZureduDovadoControlExecutorImpl::sendPingRequestToServer()
{
    sendToServer(PingRequest(Request::nextRequestId(), QDateTime::currentMSecsSinceEpoch(),
                             QCoreApplication::applicationPid()));
}

} // namespace zuredu_dovado_control_executor_impl
