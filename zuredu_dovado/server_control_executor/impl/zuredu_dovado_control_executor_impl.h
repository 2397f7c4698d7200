/*
 * Holds the state of the control link and the access its message handlers need: the engine to act
 * on, the address to report and a way to send. The connection, processor and timer are created
 * with this object as parent, so Qt deletes them along with it.
 */
#pragma once

#include "../zuredu_dovado_control_executor.h"

#include <QByteArray>

class QTimer;

namespace zuredu_dovado_control_protocol {
class NetworkMessage;
}

namespace zuredu_dovado_control_executor_impl {

class ClientConnection;
class NetworkMessageProcessor;

class ZureduDovadoControlExecutorImpl : public ZureduDovadoControlExecutor
{
    Q_OBJECT

public:
    ZureduDovadoControlExecutorImpl(Engine *engine, const HostPort &controlServer, const HostPort &listening,
                                    const QList<QSslCertificate> &extraTrustedCertificates, QObject *parent);
    ~ZureduDovadoControlExecutorImpl() override;

    void start() override;

    Engine *engine() const { return m_engine; }
    const HostPort &listeningHostPort() const { return m_listeningHostPort; }
    ClientConnection *clientConnection() const { return m_clientConnection; }

    void sendToServer(const zuredu_dovado_control_protocol::NetworkMessage &message);

signals:
    // Listeners must take the message synchronously, since the reference is valid only while the
    // signal is being emitted.
    void incomingMessage(const zuredu_dovado_control_protocol::NetworkMessage &message);

private slots:
    void onIncomingMessage(const QByteArray &message);
    void onConnectedToServer();
    void sendPingRequestToServer();

private:
    // Kept as given and not deleted here; it must outlive the link.
    Engine *m_engine;
    ClientConnection *m_clientConnection;
    HostPort m_listeningHostPort;
    NetworkMessageProcessor *m_processor;
    QTimer *m_pingTimer;
};

} // namespace zuredu_dovado_control_executor_impl
