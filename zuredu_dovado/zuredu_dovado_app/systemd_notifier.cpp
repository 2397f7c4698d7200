/*
 * Sends state lines to the service manager as one datagram, on a socket opened and closed within
 * the call, so calls share no descriptor.
 */
#include "systemd_notifier.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char notifySocketVariable[] = "NOTIFY_SOCKET";

} // namespace

bool SystemdNotifier::isAvailable()
{
    return !qEnvironmentVariableIsEmpty(notifySocketVariable);
}

bool SystemdNotifier::notify(const QByteArray &assignments)
{
    const QByteArray path = qgetenv(notifySocketVariable);
    // Either a file-system path or, with a leading '@', a name in the abstract namespace.
    if (path.isEmpty() || (path.at(0) != '/' && path.at(0) != '@'))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) > sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0';
    // The length counts the name's own bytes and no more, since trailing zero bytes would be part
    // of an abstract name: "@ab" gives the offset of sun_path plus 3.
    const socklen_t addressLength = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()));

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ssize_t sent;
    // A signal that interrupts the send is no failure, so it is tried again.
    do {
        sent = ::sendto(fd, assignments.constData(), size_t(assignments.size()), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr *>(&address), addressLength);
    } while (sent < 0 && errno == EINTR);
    ::close(fd);
    return sent == assignments.size();
}
