#pragma once

// One client connection of the load tools: a non-blocking TCP socket to 127.0.0.1 speaking the framed protocol,
// over TLS (as every well-behaved client) or, for the misbehaving ones, without it. It holds no thread of its own:
// its owner calls service() whenever the descriptor is ready (or a send was queued) and gets the payloads of the
// frames that arrived. A misbehaving owner may also stop reading (it still writes), write bytes that are no frame,
// and end the connection with a reset.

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

    // Starts the TCP connection and the TLS handshake, or with a null context none (the bytes then go out as they
    // are); false when no socket could be made. sourceHost: as for tls_bench::connectTo.
    bool open(SSL_CTX *context, quint16 port, quint32 sourceHost = 0);
    // Ends the connection with a FIN (after what the system already took), or with a reset when abortive.
    void close(bool abortive = false);

    int fd() const { return m_fd; }
    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }
    // The connection got past its TLS handshake (or had none): a server that ends it before refused it.
    bool wasOpen() const { return m_wasOpen; }
    // The local port, while the socket exists (0 after close()); with the server's port it names the server's
    // socket. Read from the socket when asked, so that opening costs the load tools no further call.
    quint16 localPort() const;

    quint32 nextRequestId() { return ++m_lastRequestId; }

    // Frames the message and queues it; the bytes leave on the next service().
    void send(const client_server_protocol::NetworkMessage &message);
    void sendRaw(const QByteArray &bytes);

    // Moves the handshake on, writes what is queued and, with read, reads what is there, appending each whole
    // frame's payload. Returns the state afterwards. A connection that does not read learns of the server's end
    // only from its poll flags (peerClosed()).
    State service(QList<QByteArray> *payloads, bool read = true);
    // The poll flags said that the peer ended the connection.
    void peerClosed() { m_state = State::Closed; }

    bool hasPendingOutput() const { return m_outPosition < m_out.size(); }
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Why the connection failed: the first TLS error seen, or empty.
    const QByteArray &failure() const { return m_failure; }

private:
    // Records the first TLS error (sslError, 0 where the plain socket failed) and closes the state.
    void fail(int sslError);
    // False when the connection failed; *written is 0 when the socket is full.
    bool writeSome(const char *data, int size, int *written);
    // False when the connection failed; *count is 0 when nothing is there to read.
    bool readSome(char *buffer, int size, int *count);

    int m_fd = -1;
    SSL *m_ssl = nullptr;
    bool m_wasOpen = false;
    State m_state = State::Closed;
    quint32 m_lastRequestId = 0;
    DataFrameBuffer m_in;
    QByteArray m_out;
    qsizetype m_outPosition = 0;
    qint64 m_bytesReceived = 0;
    QByteArray m_failure;
};
