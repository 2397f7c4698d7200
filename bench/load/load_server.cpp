/*
 * Runs the server program as a child process, waits until its port accepts connections, logs an
 * administrator in and ends the process again. start() comes first; waitForPort() and logAdminIn()
 * then poll the port and give up early once the process is no longer running.
 */
#include "load_server.h"

#include "admin_client.h"
#include "tls_bench_clients.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

ServerProcess::ServerProcess(const Setup &setup, quint16 port)
    : m_setup(setup)
    , m_port(port)
{
}

bool ServerProcess::start(QString *error)
{
    // Merged, so that the log file also receives what the server writes to stderr.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_setup.logPath, m_setup.appendLog ? QIODevice::Append : QIODevice::Truncate);
    // A tool that is stopped takes its server with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    const QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                                QStringLiteral("--storage-dir"), m_setup.storage};
    if (m_setup.cpus.isEmpty()) {
        m_process.start(m_setup.program, arguments);
    } else {
        // taskset replaces itself with the server program, so the process id stays the same and
        // the SIGTERM of stop() reaches the server.
        m_process.start(QStringLiteral("taskset"),
                        QStringList{QStringLiteral("-c"), m_setup.cpus, m_setup.program} + arguments);
    }
    // Success means only that the process was launched, not that it listens yet; with taskset, a
    // wrong server path does not show here.
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    return true;
}

bool ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    const bool ended = m_process.waitForFinished(m_setup.stopWaitMs);
    if (!ended)
        m_process.kill();
    m_process.waitForFinished(5000);
    // A server that had to be killed, crashed or returned a nonzero code counts as not stopped
    // properly.
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool ServerProcess::waitForPort(int timeoutMs, int pollMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!tls_bench::canConnect(m_port) && !deadline.hasExpired() && isRunning())
        QThread::msleep(ulong(pollMs));
    // Asked once more, because the loop may also have ended through the deadline or the server's
    // exit.
    return tls_bench::canConnect(m_port);
}

bool ServerProcess::logAdminIn(AdminClient &admin, SSL_CTX *context, const QString &name, const QString &password,
                               int timeoutMs, QString *error) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The deadline is checked only between attempts, so a login begun just before it may finish
    // after it.
    while (!deadline.hasExpired() && isRunning()) {
        if (!tls_bench::canConnect(m_port)) {
            QThread::msleep(5);
            continue;
        }
        if (admin.connectAndLogin(context, m_port, name, password, 30000, error))
            return true;
        QThread::msleep(100);
    }
    return false;
}
