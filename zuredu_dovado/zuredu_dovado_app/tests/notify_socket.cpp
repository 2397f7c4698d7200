/*
 * Binds a Unix datagram socket at a path on construction and reads the datagrams sent there until
 * a wanted text or the deadline comes.
 */
#include "notify_socket.h"

#include "test_timing.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

NotifySocket::NotifySocket(const QString &path)
    : m_path(path)
{
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    // Bound already here, so datagrams sent before receiveUntil is called wait in the socket's
    // queue.
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
}

NotifySocket::~NotifySocket()
{
    ::close(m_fd);
}

QList<QByteArray> NotifySocket::receiveUntil(const QByteArray &text, int ceilingMs)
{
    const QDeadlineTimer deadline(waitCeilingMs(ceilingMs));
    QList<QByteArray> received;
    for (;;) {
        pollfd descriptor{m_fd, POLLIN, 0};
        // Takes what is left of the one deadline, so neither a signal nor an unrelated datagram
        // prolongs the whole wait.
        const int ready = ::poll(&descriptor, 1, int(deadline.remainingTime()));
        // A signal to the test (a child that ended) is no end of the wait.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return received;
        // One recv takes one whole datagram; anything beyond 4096 bytes of it would be dropped.
        char buffer[4096];
        const ssize_t size = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (size <= 0)
            return received;
        received << QByteArray(buffer, int(size));
        if (received.last().contains(text))
            return received;
    }
}
