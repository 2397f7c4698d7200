#pragma once

// The server program under a load program: started on a storage folder, listening on 127.0.0.1, pinned to the
// given CPUs with taskset (which runs it in its own place, so the process id stays the server's), and stopped as an
// operator stops it.

#include <QProcess>
#include <QString>

#include <openssl/types.h>

class AdminClient;

class ServerProcess
{
public:
    struct Setup
    {
        QString program;
        QString storage;
        QString cpus;           // for taskset -c; empty: not pinned
        QString logPath;        // where its output goes
        bool appendLog = false; // a server started again adds to the same log
        int stopWaitMs = 60000; // how long stop() waits for its own end before it kills it
    };

    ServerProcess(const Setup &setup, quint16 port);
    ~ServerProcess() { stop(); }

    // False (with the reason in *error) when the program did not start.
    bool start(QString *error);
    // SIGTERM, then the wait for its own end (killed when it takes longer than stopWaitMs). True when it ended by
    // itself with exit code 0, or was not running.
    bool stop();

    // Until the port accepts connections, looked at every pollMs; false when the time ran out or the server ended.
    bool waitForPort(int timeoutMs, int pollMs) const;
    // Until the server listens and the administrator's login is accepted; false (with the last reason in *error)
    // when that did not happen within timeoutMs.
    bool logAdminIn(AdminClient &admin, SSL_CTX *context, const QString &name, const QString &password, int timeoutMs,
                    QString *error) const;

    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }
    const QString &logPath() const { return m_setup.logPath; }

private:
    Setup m_setup;
    quint16 m_port;
    QProcess m_process;
};
