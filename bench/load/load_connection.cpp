/*
 * Drives one non-blocking client socket, plain or under TLS, from its owner's poll loop. Outgoing
 * messages are framed into an output buffer and leave only when service() runs; incoming bytes
 * gather in an input buffer until whole frames can be cut from them. open() has to come first, and
 * service() finishes the TLS handshake before it moves any data. A failure sets the state to
 * Closed but leaves the socket and the TLS object to close().
 */
#include "load_connection.h"

#include "data_frame.h"
#include "network_message.h"
#include "tls_bench_clients.h"

#include <openssl/err.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

LoadConnection::~LoadConnection()
{
    close();
}

bool LoadConnection::open(SSL_CTX *context, quint16 port, quint32 sourceHost)
{
    // A reused object drops its old socket and both buffers here, so no bytes of the last
    // connection reach the new one. The request ids and the received byte count carry on.
    close();
    m_failure.clear();
    m_wasOpen = false;
    m_fd = tls_bench::connectTo(port, false, sourceHost);
    if (m_fd < 0)
        return false;
    if (context) {
        m_ssl = SSL_new(context);
        SSL_set_fd(m_ssl, m_fd);
        SSL_set_connect_state(m_ssl);
        m_state = State::Handshaking;
    } else {
        m_state = State::Open;
        m_wasOpen = true;
    }
    return true;
}

void LoadConnection::close(bool abortive)
{
    // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it and the
    // close below is needed. No close_notify goes out, as SSL_shutdown is not called.
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) {
        if (abortive) {
            // A zero linger time makes close() send a reset and drop whatever is still queued.
            const linger noLinger{1, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
        }
        ::close(m_fd);
        m_fd = -1;
    }
    // m_failure and m_wasOpen are kept, so the owner can still ask afterwards how the connection
    // ended.
    m_state = State::Closed;
    m_in.clear();
    m_out.clear();
    m_outPosition = 0;
}

quint16 LoadConnection::localPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

void LoadConnection::fail(int sslError)
{
    if (m_failure.isEmpty()) {
        if (m_ssl) {
            char text[256] = {};
            ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
            m_failure = QByteArray("TLS error ") + QByteArray::number(sslError) + " errno " + QByteArray::number(errno)
                + " " + text;
        } else {
            m_failure = QByteArray("socket error errno ") + QByteArray::number(errno);
        }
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
    // Bytes queued during the handshake wait for its end; once the state is Closed they are
    // dropped silently.
    if (m_state != State::Closed)
        m_out.append(bytes);
}

bool LoadConnection::writeSome(const char *data, int size, int *written)
{
    *written = 0;
    if (!m_ssl) {
        // MSG_NOSIGNAL turns a write to a reset connection into an error. SSL_write has no such
        // flag, so a program using TLS must ignore SIGPIPE itself.
        const ssize_t count = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL);
        if (count >= 0) {
            *written = int(count);
            return true;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return true;
        fail(0);
        return false;
    }
    const int count = SSL_write(m_ssl, data, size);
    if (count > 0) {
        *written = count;
        return true;
    }
    const int error = SSL_get_error(m_ssl, count);
    // Nothing was taken, and service() offers the bytes again later. By then an append may have
    // moved m_out in memory, which OpenSSL accepts only with SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER
    // on the context.
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ)
        return true;
    fail(error);
    return false;
}

bool LoadConnection::readSome(char *buffer, int size, int *count)
{
    *count = 0;
    if (!m_ssl) {
        const ssize_t got = ::recv(m_fd, buffer, size_t(size), 0);
        if (got > 0) {
            *count = int(got);
            return true;
        }
        // An orderly end of the peer is the connection's end too.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        fail(0);
        return false;
    }
    const int got = SSL_read(m_ssl, buffer, size);
    if (got > 0) {
        *count = got;
        return true;
    }
    const int error = SSL_get_error(m_ssl, got);
    // A peer's close_notify gives SSL_ERROR_ZERO_RETURN, which falls through to fail() and ends
    // the connection.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        return true;
    fail(error);
    return false;
}

LoadConnection::State LoadConnection::service(QList<QByteArray> *payloads, bool read)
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
        m_wasOpen = true;
    }
    if (m_state != State::Open)
        return m_state;

    // Writes until everything queued is out or the socket is full; the descriptor's next writable edge resumes.
    while (m_outPosition < m_out.size()) {
        // At most 1 MiB per call, which also keeps the size within an int: 2,500,000 queued bytes
        // are offered as 1,048,576, 1,048,576 and 402,848 when each write is taken whole.
        const int chunk = int(std::min<qsizetype>(m_out.size() - m_outPosition, 1 << 20));
        int written = 0;
        if (!writeSome(m_out.constData() + m_outPosition, chunk, &written))
            return m_state;
        if (written == 0)
            break;
        m_outPosition += written;
    }
    // The sent part stays in the buffer until all of it is out; until then m_outPosition marks
    // where the next write starts.
    if (m_outPosition == m_out.size()) {
        m_out.clear();
        m_outPosition = 0;
    }
    if (!read)
        return m_state;

    // Reads until the socket is empty (edge-triggered polling needs that), cutting frames as they complete.
    char buffer[16384];
    int count = 0;
    // Ends when the socket is empty or the connection failed. Frames cut before a failure are
    // already in payloads, so a caller should handle them even when the returned state is Closed.
    while (readSome(buffer, int(sizeof buffer), &count) && count > 0) {
        m_bytesReceived += count;
        m_in.append(QByteArrayView(buffer, count));
        // One read can bring several frames or only part of one; an unfinished rest stays in m_in
        // for the next read.
        for (;;) {
            const DataFrame frame = DataFrame::readNextFrom(&m_in, DataFrame::MaxDataLength);
            if (frame.isNull())
                break;
            payloads->append(frame.data());
        }
    }
    return m_state;
}
