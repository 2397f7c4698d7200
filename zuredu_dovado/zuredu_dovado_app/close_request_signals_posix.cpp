/*
 * Carries a signal from its handler to the closeRequested signal as one byte through a pipe. The
 * constructor publishes the pipe's write end before it installs the handlers, so the first signal
 * already finds somewhere to go. The destructor goes the other way: earlier handlers back first,
 * then the descriptor withdrawn, then the notifier and the pipe released.
 */
#include "close_request_signals_posix.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::atomic<int> CloseRequestSignals::s_writeFd{-1};

CloseRequestSignals::CloseRequestSignals(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent)
{
    int fds[2];
    // Non-blocking both ways: the handler must never wait on a full pipe, and the reader drains it in one go.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCritical() << "Cannot create the pipe of the close request signals:" << std::strerror(errno);
        return;
    }
    int expected = -1;
    // Succeeds only while the shared descriptor is -1. A second instance leaves the first one's
    // pipe in place, closes its own and keeps m_writeFd at -1, which tells the destructor there is
    // nothing to undo.
    if (!s_writeFd.compare_exchange_strong(expected, fds[1])) {
        qCritical("The close request signals are watched already.");
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseRequestSignals::onReadable);

    for (const int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = &CloseRequestSignals::onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        Installed installed {signalNumber, {}};
        // A signal that fails here keeps its former handling and stays out of m_installed, so the
        // destructor leaves it alone; the remaining signals are still tried.
        if (::sigaction(signalNumber, &action, &installed.previous) != 0) {
            qCritical() << "Cannot install the handler of signal" << signalNumber << ":" << std::strerror(errno);
            continue;
        }
        m_installed.append(installed);
    }
}

CloseRequestSignals::~CloseRequestSignals()
{
    for (const Installed &installed : std::as_const(m_installed))
        ::sigaction(installed.signalNumber, &installed.previous, nullptr);
    if (m_writeFd < 0)
        return;
    s_writeFd.store(-1);
    // Deleted before the descriptor it watches is closed.
    delete m_notifier;
    ::close(m_readFd);
    ::close(m_writeFd);
}

void CloseRequestSignals::onSignal(int signalNumber)
{
    // Only async-signal-safe calls here, and errno as the interrupted code left it.
    const int savedErrno = errno;
    const int fd = s_writeFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void CloseRequestSignals::onReadable()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(m_readFd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero is the end of the pipe, and a negative count here usually means it is empty
        // (EAGAIN). With 70 bytes waiting, the reads return 64, then 6, then -1, and the loop
        // ends.
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit closeRequested(bytes[i]);
    }
}
