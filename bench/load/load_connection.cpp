#include "load_connection.h"

#include "data_frame.h"
#include "network_message.h"
#include "tls_bench_clients.h"

#include <openssl/err.h>

#include <cerrno>
#include <unistd.h>

LoadConnection::~LoadConnection()
{
    close();
}

bool LoadConnection::open(SSL_CTX *context, quint16 port, quint32 sourceHost)
{
    close();
    m_failure.clear();
    m_fd = tls_bench::connectTo(port, false, sourceHost);
    if (m_fd < 0)
        return false;
    m_ssl = SSL_new(context);
    SSL_set_fd(m_ssl, m_fd);
    SSL_set_connect_state(m_ssl);
    m_state = State::Handshaking;
    return true;
}

void LoadConnection::close()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_state = State::Closed;
    m_in.clear();
    m_out.clear();
    m_outPosition = 0;
}

void LoadConnection::fail(int sslError)
{
    if (m_failure.isEmpty()) {
        char text[256] = {};
        ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
        m_failure = QByteArray("TLS error ") + QByteArray::number(sslError) + " errno " + QByteArray::number(errno)
            + " " + text;
    }
    // SSL_get_error reads this thread's error queue: what one connection left there must not fail the next.
    ERR_clear_error();
    // The descriptor stays until close(), so that the owner can still take it out of its poll set.
    m_state = State::Closed;
}

void LoadConnection::send(const client_server_protocol::NetworkMessage &message)
{
    sendRaw(DataFrame(message.toByteArray(false)).toByteArray());
}

void LoadConnection::sendRaw(const QByteArray &bytes)
{
    if (m_state != State::Closed)
        m_out.append(bytes);
}

LoadConnection::State LoadConnection::service(QList<QByteArray> *payloads)
{
    if (m_state == State::Handshaking) {
        const int result = SSL_do_handshake(m_ssl);
        if (result != 1) {
            const int error = SSL_get_error(m_ssl, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                fail(error);
            return m_state;
        }
        m_state = State::Open;
    }
    if (m_state != State::Open)
        return m_state;

    // Writes until everything queued is out or the socket is full; the descriptor's next writable edge resumes.
    while (m_outPosition < m_out.size()) {
        const int chunk = int(std::min<qsizetype>(m_out.size() - m_outPosition, 1 << 20));
        const int written = SSL_write(m_ssl, m_out.constData() + m_outPosition, chunk);
        if (written > 0) {
            m_outPosition += written;
            continue;
        }
        const int error = SSL_get_error(m_ssl, written);
        if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ)
            break;
        fail(error);
        return m_state;
    }
    if (m_outPosition == m_out.size()) {
        m_out.clear();
        m_outPosition = 0;
    }

    // Reads until the socket is empty (edge-triggered polling needs that), cutting frames as they complete.
    char buffer[16384];
    for (;;) {
        const int count = SSL_read(m_ssl, buffer, int(sizeof buffer));
        if (count > 0) {
            m_bytesReceived += count;
            m_in.append(QByteArrayView(buffer, count));
            for (;;) {
                const DataFrame frame = DataFrame::readNextFrom(&m_in, DataFrame::MaxDataLength);
                if (frame.isNull())
                    break;
                payloads->append(frame.data());
            }
            continue;
        }
        const int error = SSL_get_error(m_ssl, count);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            break;
        fail(error);
        break;
    }
    return m_state;
}
