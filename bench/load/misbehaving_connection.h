#pragma once

// A client connection that can misbehave: a non-blocking TCP socket to 127.0.0.1, with TLS or without, whose
// owner decides per call whether it reads at all (a client that stops reading still writes), which can write
// bytes that are no frame, and which ends either politely (FIN) or with a reset.

#include "data_frame_buffer.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <openssl/ssl.h>

namespace client_server_protocol {
class NetworkMessage;
}

class MisbehavingConnection
{
public:
    enum class State { Handshaking, Open, Closed };

    MisbehavingConnection() = default;
    ~MisbehavingConnection();
    MisbehavingConnection(const MisbehavingConnection &) = delete;
    MisbehavingConnection &operator=(const MisbehavingConnection &) = delete;

    // Starts the TCP connection, and the TLS handshake unless context is null (then the bytes go out as they are).
    // sourceHost: the local address to connect from (IPv4, host order), 0 for the system's choice.
    bool open(SSL_CTX *context, quint16 port, quint32 sourceHost = 0);
    // Ends the connection with a FIN (after what the system already took), or with a reset when abortive.
    void close(bool abortive = false);

    int fd() const { return m_fd; }
    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }
    // The connection got past its TLS handshake (or had none): a server that ends it before refused it.
    bool wasOpen() const { return m_wasOpen; }
    // The local port, known once the socket exists; with the server's port it names the server's socket.
    quint16 localPort() const { return m_localPort; }

    quint32 nextRequestId() { return ++m_lastRequestId; }

    void send(const client_server_protocol::NetworkMessage &message);
    void sendRaw(const QByteArray &bytes);
    bool hasPendingOutput() const { return m_outPosition < m_out.size(); }

    // Moves the handshake on and writes what is queued; with read, also reads what is there and appends each
    // whole frame's payload. A connection that does not read learns of the server's end only from its poll flags.
    State service(QList<QByteArray> *payloads, bool read = true);
    // The poll flags said that the peer ended the connection.
    void peerClosed() { m_state = State::Closed; }

private:
    void fail();
    bool writeSome(const char *data, int size, int *written);

    int m_fd = -1;
    SSL *m_ssl = nullptr;
    bool m_tls = false;
    bool m_wasOpen = false;
    State m_state = State::Closed;
    quint16 m_localPort = 0;
    quint32 m_lastRequestId = 0;
    DataFrameBuffer m_in;
    QByteArray m_out;
    qsizetype m_outPosition = 0;
};
