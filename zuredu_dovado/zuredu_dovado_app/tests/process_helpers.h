#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QSslCertificate;

// Running the real programs of a test: the server, sqlite3 and the fixture writer. Every time limit here is a ceiling
// written for a quick machine and stretched by the test time factor (test_timing.h): it is reached only when what the
// test waits for never comes.
struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    QString standardOutput;
    QString standardError;

    // Both channels: the logger writes info and debug lines to standard output, warnings and worse to standard error.
    QString output() const { return standardOutput + standardError; }
};

ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                         const QByteArray &standardInput = QByteArray());

// The output of one sqlite3 shell command on a database file, trimmed.
QString sqlite3(const QString &databasePath, const QString &sql);

// Makes a room of `messages` messages out of its one message in a stopped server's database: copies of it with the
// ids after its own (every idStep-th id: the others as another room's messages would leave them), each top-level and
// created when it was, and the id counter moved past them. Returns the room's message count afterwards, as sqlite3
// prints it.
QString fillRoomWithCopies(const QString &databasePath, qint64 roomId, int messages, int idStep = 1);

// Builds a version 8 database from a scenario of the fixture writer (tests/v8_fixture.py).
void makeV8Database(const QString &databasePath, const QString &scenario);

// The server's environment for tests: no notification socket, and the debug lines switched on.
QProcessEnvironment serverEnvironment();

// The certificate and key made once per build for the tests, as the server's options. Every test gives them to the
// server it starts, but the one that covers the certificate the server makes for itself at first start.
QStringList testCertificateArguments();

// The resident memory of a running process in KiB (VmRSS), or -1 when it cannot be read.
qint64 residentKiBOf(qint64 processId);
// The descriptors a running process holds open.
int openDescriptorsOf(qint64 processId);
// The time a running process's main thread has run so far, in microseconds; -1 when it cannot be read.
qint64 mainThreadCpuUsecOf(qint64 processId);
// The time all threads of a running process have run so far, the ended ones too, in microseconds (to the system's
// clock tick); -1 when it cannot be read.
qint64 processCpuUsecOf(qint64 processId);
// The time a thread has waited on a run queue for a processor so far, in microseconds (the second figure of the
// scheduler's statistics); -1 when it cannot be read. The process's own threads are under /proc/self.
qint64 runQueueWaitUsecOf(qint64 processId, qint64 threadId);
// The time a thread has run so far, in microseconds (the first figure of the same statistics); -1 likewise.
qint64 threadCpuUsecOf(qint64 processId, qint64 threadId);
// The ids of a running process's threads whose name (as the system shows it, cut to 15 characters) is the name.
QList<qint64> threadIdsOf(qint64 processId, const QString &name);

// The server program running in the background, as a person starts and stops it on a console.
class ServerProcess
{
public:
    // openFileLimit: when above 0, the program starts with that soft and hard limit of open files, as under
    // "ulimit -n".
    ServerProcess(const QStringList &arguments, const QProcessEnvironment &environment = serverEnvironment(),
                  const QByteArray &standardInput = QByteArray(), int openFileLimit = 0);
    // Kills a server that still runs.
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    qint64 processId() const;
    // Looks at the process now, without waiting.
    bool isRunning();
    // Until the output so far contains the text; false when the server ended or the ceiling passed first.
    bool waitForOutput(const QString &text, int ceilingMs = 60000);
    // Sends the signal and waits for the end.
    ProcessResult stop(int signalNumber);
    // Waits for an end that comes without a signal.
    ProcessResult waitForEnd(int ceilingMs = 60000);
    // The output so far, both channels.
    QString output();

private:
    void readOutput();

    std::unique_ptr<QProcess> m_process;
    QString m_standardOutput;
    QString m_standardError;
};

// A TCP port of 127.0.0.1 that nothing listens on right now.
quint16 freeLocalPort();

// Until a TLS handshake with the server on 127.0.0.1:port succeeds, whatever certificate it serves; false when the
// server ended or the ceiling passed first. The certificate served goes to *served when asked for.
bool waitForTls(quint16 port, ServerProcess &server, QSslCertificate *served = nullptr);
