#include "socket_thread_check.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QObject>
#include <QThread>

namespace {

QAtomicInt g_wrongThreadCount;

#ifdef TESMAR_SOCKET_THREAD_CHECK
void report(const QThread *socketThread, const char *what)
{
    const int count = g_wrongThreadCount.fetchAndAddOrdered(1) + 1;
    if (count <= 10 || count % 100 == 0) {
        const QThread *current = QThread::currentThread();
        qCritical().nospace() << SocketThreadCheck::kLineText << ": a socket of " << socketThread->objectName() << " "
                              << static_cast<const void *>(socketThread) << " " << what << " (on "
                              << current->objectName() << " " << static_cast<const void *>(current) << "); " << count
                              << " so far";
    }
}

// A child of the socket, on its thread: its destructor runs on the thread that deletes the socket, and as the
// socket's event filter it sees the socket's deferred deletions as they are delivered. Qt marks a deferred deletion
// posted on the socket's own thread, inside its event loop, with that loop's level; one posted from another thread
// keeps level 0.
class SocketThreadWatch : public QObject
{
public:
    explicit SocketThreadWatch(QObject *socket)
        : QObject(socket)
        , m_socket(socket)
    {
        socket->installEventFilter(this);
    }

    ~SocketThreadWatch() override
    {
        // A socket that belongs to no thread (on its way between two) may be deleted by any.
        if (thread() != nullptr && thread() != QThread::currentThread())
            report(thread(), "was deleted");
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_socket && event->type() == QEvent::DeferredDelete
            && static_cast<QDeferredDeleteEvent *>(event)->loopLevel() == 0
            && QThread::currentThread()->loopLevel() > 0)
            report(m_socket->thread(), "got a deferred deletion that another thread asked for");
        return false;
    }

private:
    QObject *m_socket;
};
#endif

} // namespace

void SocketThreadCheck::watch([[maybe_unused]] QObject *socket)
{
#ifdef TESMAR_SOCKET_THREAD_CHECK
    new SocketThreadWatch(socket);
#endif
}

int SocketThreadCheck::wrongThreadCount()
{
    return g_wrongThreadCount.loadAcquire();
}
