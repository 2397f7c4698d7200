#pragma once

// One client connection of the load tool: a non-blocking TLS socket to 127.0.0.1 speaking the framed protocol.
// It holds no thread of its own: its owner calls service() whenever the descriptor is ready (or a send was queued)
// and gets the payloads of the frames that arrived.

#include "data_frame_buffer.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <openssl/ssl.h>

namespace client_server_protocol {
class NetworkMessage;
}

class LoadConnection
{
public:
    enum class State { Handshaking, Open, Closed };

    LoadConnection() = default;
    ~LoadConnection();
    LoadConnection(const LoadConnection &) = delete;
    LoadConnection &operator=(const LoadConnection &) = delete;

    // Starts the TCP connection and the TLS handshake; false when no socket could be made. sourceHost: as for
    // tls_bench::connectTo.
    bool open(SSL_CTX *context, quint16 port, quint32 sourceHost = 0);
    void close();

    int fd() const { return m_fd; }
    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }

    quint32 nextRequestId() { return ++m_lastRequestId; }

    // Frames the message and queues it; the bytes leave on the next service().
    void send(const client_server_protocol::NetworkMessage &message);
    void sendRaw(const QByteArray &bytes);

    // Moves the handshake on, writes what is queued and reads what is there, appending each whole frame's payload.
    // Returns the state afterwards.
    State service(QList<QByteArray> *payloads);

    bool hasPendingOutput() const { return m_outPosition < m_out.size(); }
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Why the connection failed: the first TLS error seen, or empty.
    const QByteArray &failure() const { return m_failure; }

private:
    void fail(int sslError);

    int m_fd = -1;
    SSL *m_ssl = nullptr;
    State m_state = State::Closed;
    quint32 m_lastRequestId = 0;
    DataFrameBuffer m_in;
    QByteArray m_out;
    qsizetype m_outPosition = 0;
    qint64 m_bytesReceived = 0;
    QByteArray m_failure;
};
