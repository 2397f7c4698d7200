#pragma once

#include <QList>
#include <QObject>

#include <atomic>
#include <csignal>

class QSocketNotifier;

// The polite requests to close a running process: SIGTERM (kill, process managers, a shut-down of the machine)
// and SIGINT (Ctrl+C in a terminal). A signal handler may safely do almost nothing, so the handler only writes
// the signal's number into a pipe; a socket notifier reads the pipe on the thread of this object, in its event
// loop, and announces each request there. A request that comes before the event loop runs waits in the pipe.
//
// One instance at a time: the handlers reach its pipe through a process-wide descriptor. The destructor puts
// back the handlers that were installed before.
class CloseRequestSignals : public QObject
{
    Q_OBJECT

public:
    CloseRequestSignals(const QList<int> &signalNumbers, QObject *parent);
    ~CloseRequestSignals() override;
    CloseRequestSignals(const CloseRequestSignals &) = delete;
    CloseRequestSignals &operator=(const CloseRequestSignals &) = delete;

    // False when the pipe could not be made or another instance exists; such an instance watches nothing.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void closeRequested(int signalNumber);

private:
    void onReadable();
    static void onSignal(int signalNumber);

    struct Installed {
        int signalNumber;
        struct sigaction previous;
    };

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QList<Installed> m_installed;

    static std::atomic<int> s_writeFd;
};
