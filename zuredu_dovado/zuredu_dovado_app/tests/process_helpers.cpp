/*
 * Runs a test's outside programs and reads Linux's own figures about them from /proc. Short
 * programs run to their end in runProcess, on which the sqlite3 and fixture helpers build, while
 * ServerProcess keeps the server in the background and gathers its output in two strings that its
 * waiting, stopping and reporting methods share. A test usually picks a port with freeLocalPort,
 * constructs a ServerProcess and calls waitForTls before it connects, since construction only
 * waits for the program to start. Trouble with a program is mostly recorded as a test failure that
 * does not throw, so callers still get a result to look at.
 */
#include "process_helpers.h"

#include "test_timing.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A program that cannot be started gives the default result, with exit code -1. Output is read
// only after the end: QProcess buffers both channels while it waits, so a talkative program does
// not block on a full pipe.
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, const QByteArray &standardInput)
{
    ProcessResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(waitCeilingMs(30000))) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    if (!standardInput.isEmpty())
        process.write(standardInput);
    // Pending input is still written before the channel closes. The program then sees the end of
    // its input; one that reads to the end, as sqlite3 does with piped SQL, would otherwise wait
    // until the ceiling.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(waitCeilingMs(120000))) << program.toStdString();
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// A failing statement is recorded as a test failure, and whatever was printed before it is still
// returned.
QString sqlite3(const QString &databasePath, const QString &sql)
{
    const ProcessResult result = runProcess(QStringLiteral("sqlite3"), {databasePath, sql});
    EXPECT_EQ(result.exitCode, 0) << sql.toStdString() << ": " << result.standardError.toStdString();
    return result.standardOutput.trimmed();
}

// With messages 4, idStep 2 and a first message of id 10, n runs over 1 to 3 and the copies get
// 12, 14 and 16. The counter is taken from the highest id of the whole table, so it also passes
// other rooms' messages. The recursion gives its first row before it tests the limit, so messages
// must be at least 2, and the room must hold exactly one message, as every message in it is
// copied.
QString fillRoomWithCopies(const QString &databasePath, qint64 roomId, int messages, int idStep)
{
    return sqlite3(databasePath,
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "INSERT INTO TEXT_MESSAGE SELECT m.TEXT_MESSAGE_ID + n.i * %3, m.USER_ID, m.ROOM_ID, 0, "
                                  "m.TEXT_MESSAGE_TYPE, m.TEXT_MARKUP_TYPE, m.TEXT_MESSAGE_TEXT, m.PROPERTIES, "
                                  "m.CREATED_UTC_MILLIS, m.LAST_MODIFIED_UTC_MILLIS FROM n, (SELECT * FROM TEXT_MESSAGE "
                                  "WHERE ROOM_ID = %2) m; UPDATE ID_COUNTER SET NEXT_ENTITY_ID = (SELECT "
                                  "MAX(TEXT_MESSAGE_ID) + 1 FROM TEXT_MESSAGE) WHERE ENTITY_TYPE = 3; SELECT COUNT(*) "
                                  "FROM TEXT_MESSAGE WHERE ROOM_ID = %2;")
                       .arg(messages - 1)
                       .arg(roomId)
                       .arg(idStep));
}

// The fixture writer prints SQL, which is piped into sqlite3. ASSERT_EQ leaves only this function,
// so a caller that must not go on without the database has to check for a fatal failure itself.
void makeV8Database(const QString &databasePath, const QString &scenario)
{
    const ProcessResult sql = runProcess(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral(TESMAR_TEST_DATA_DIR "/v8_fixture.py"), scenario});
    ASSERT_EQ(sql.exitCode, 0) << sql.standardError.toStdString();
    const ProcessResult load = runProcess(QStringLiteral("sqlite3"), {databasePath},
                                          QProcessEnvironment::systemEnvironment(), sql.standardOutput.toUtf8());
    ASSERT_EQ(load.exitCode, 0) << load.standardError.toStdString();
}

qint64 residentKiBOf(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   20480 kB" loses its six-character label and the blanks, and the
        // first word left is 20480.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A process that has ended has no such folder, and the empty list then gives 0, not -1 as in the
// neighbouring functions.
int openDescriptorsOf(qint64 processId)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(processId)).entryList(QDir::NoDotAndDotDot | QDir::System).size();
}

// On Linux the main thread's id equals the process id, so the one argument fills both places in
// the path.
qint64 mainThreadCpuUsecOf(qint64 processId)
{
    // The first figure of the scheduler's statistics is the time the thread has run, in nanoseconds.
    QFile schedstat(QStringLiteral("/proc/%1/task/%1/schedstat").arg(processId));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    bool isNumber = false;
    const qint64 nanoseconds = schedstat.readAll().split(' ').value(0).toLongLong(&isNumber);
    return isNumber ? nanoseconds / 1000 : -1;
}

namespace {

// A figure of a thread's scheduler statistics, in microseconds: 0 the time it ran, 1 the time it waited on a run
// queue; -1 when it cannot be read (the thread ended, or the system keeps no such statistics).
qint64 schedstatUsecOf(qint64 processId, qint64 threadId, int field)
{
    QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(processId).arg(threadId));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    bool isNumber = false;
    // A field that is not there comes back as an empty value, which fails the conversion and so
    // ends as -1, not as a believable 0.
    const qint64 nanoseconds = schedstat.readAll().trimmed().split(' ').value(field).toLongLong(&isNumber);
    return isNumber && nanoseconds >= 0 ? nanoseconds / 1000 : -1;
}

} // namespace

// The figure adds up over the thread's life, so a period is measured as the difference of two
// readings, each checked for -1 first.
qint64 runQueueWaitUsecOf(qint64 processId, qint64 threadId)
{
    return schedstatUsecOf(processId, threadId, 1);
}

qint64 threadCpuUsecOf(qint64 processId, qint64 threadId)
{
    return schedstatUsecOf(processId, threadId, 0);
}

QList<qint64> threadIdsOf(qint64 processId, const QString &name)
{
    QList<qint64> ids;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(processId);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + u'/' + task + QStringLiteral("/comm"));
        // The system keeps 15 bytes of a thread's name, so "TextMessageWorker" is compared as
        // "TextMessageWork", and names alike in their first 15 characters all match. A thread that
        // ends after the listing fails to open and is left out.
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name.left(15))
            ids.append(task.toLongLong());
    }
    return ids;
}

qint64 processCpuUsecOf(qint64 processId)
{
    // The fields after the command's name, which ends at the last parenthesis: utime and stime are the 12th and 13th.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command's name may itself hold blanks and parentheses, so counting starts after the last
    // one. Skipping ") " makes the state letter field 0, which puts utime at index 11 and stime at
    // 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    bool isUser = false;
    bool isSystem = false;
    const qint64 ticks = fields.value(11).toLongLong(&isUser) + fields.value(12).toLongLong(&isSystem);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!isUser || !isSystem || ticksPerSecond <= 0)
        return -1;
    // Multiplying first keeps the precision: 7 ticks at 100 a second give 70000, where dividing
    // first would give 0.
    return ticks * 1000000 / ticksPerSecond;
}

QProcessEnvironment serverEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tests run under a service manager may inherit this variable, and the server would then
    // inherit it from them.
    environment.remove(QStringLiteral("NOTIFY_SOCKET"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    // The suites bound the server's resident memory. AddressSanitizer keeps freed blocks aside (256 MiB of them by
    // default) before it reuses them, so every byte that merely passed through the server would count as held; a
    // small quarantine still catches a use soon after a free. Programs without the sanitizer ignore the variable.
    const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // The setting is appended so that inherited options stay in force: "detect_leaks=0" becomes
    // "detect_leaks=0:quarantine_size_mb=4".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "quarantine_size_mb=4");
    return environment;
}

QStringList testCertificateArguments()
{
    return {QStringLiteral("--ssl-certificate"), QStringLiteral(TESMAR_TEST_SSL_CERTIFICATE),
            QStringLiteral("--ssl-private-key"), QStringLiteral(TESMAR_TEST_SSL_PRIVATE_KEY)};
}

// A failed start is recorded and leaves a usable object: isRunning and waitForOutput then return
// false, and the destructor has nothing to kill.
ServerProcess::ServerProcess(const QStringList &arguments, const QProcessEnvironment &environment,
                             const QByteArray &standardInput, int openFileLimit)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(environment);
    if (openFileLimit > 0) {
        // In the child between fork and exec: only the system call.
        m_process->setChildProcessModifier([openFileLimit] {
            // Soft and hard limit are the same, so a server without privileges cannot raise its
            // limit again.
            const rlimit limit{rlim_t(openFileLimit), rlim_t(openFileLimit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
    m_process->start(QStringLiteral(TESMAR_SERVER_PROGRAM), arguments);
    if (!m_process->waitForStarted(waitCeilingMs(30000))) {
        ADD_FAILURE() << "cannot start the server";
        return;
    }
    if (!standardInput.isEmpty())
        m_process->write(standardInput);
    m_process->closeWriteChannel();
}

ServerProcess::~ServerProcess()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Waiting for the killed server means its port and storage files are released before the
        // test goes on.
        m_process->waitForFinished(waitCeilingMs(30000));
    }
}

qint64 ServerProcess::processId() const
{
    return m_process->processId();
}

bool ServerProcess::isRunning()
{
    // The state alone may be out of date, as QProcess learns of an end only while it handles
    // events or waits. The wait of 0 ms lets it notice one now.
    return m_process->state() == QProcess::Running && !m_process->waitForFinished(0);
}

// The whole output since the start is searched, so a text printed earlier matches at once and a
// repeat cannot be told from the first. Each channel is searched by itself.
bool ServerProcess::waitForOutput(const QString &text, int ceilingMs)
{
    const QDeadlineTimer deadline(waitCeilingMs(ceilingMs));
    for (;;) {
        readOutput();
        if (m_standardOutput.contains(text) || m_standardError.contains(text))
            return true;
        // Checked after the search, so that the last lines of a server that has just ended still
        // count.
        if (m_process->state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        // The short wait bounds each round, because text on standard error alone does not end a
        // wait for standard output.
        m_process->waitForReadyRead(50);
    }
}

ProcessResult ServerProcess::stop(int signalNumber)
{
    // Without a running process the id is 0, and kill with 0 would signal the test's own process
    // group.
    if (m_process->state() == QProcess::Running)
        ::kill(pid_t(m_process->processId()), signalNumber);
    return waitForEnd();
}

// May be called again after the end, and gives the same result. An end by an unhandled signal sets
// crashed, while a server that catches the signal and exits does not.
ProcessResult ServerProcess::waitForEnd(int ceilingMs)
{
    if (m_process->state() != QProcess::NotRunning) {
        EXPECT_TRUE(m_process->waitForFinished(waitCeilingMs(ceilingMs))) << "the server did not end";
    }
    readOutput();
    ProcessResult result;
    result.crashed = m_process->exitStatus() != QProcess::NormalExit;
    result.exitCode = m_process->exitCode();
    result.standardOutput = m_standardOutput;
    result.standardError = m_standardError;
    return result;
}

// All of standard output comes before all of standard error, so the order of lines across the two
// is not the order in time.
QString ServerProcess::output()
{
    readOutput();
    return m_standardOutput + m_standardError;
}

// Reading empties QProcess's buffers, so these strings hold the only full copy, and any other read
// of the process would take text away from them. It does not wait for more.
void ServerProcess::readOutput()
{
    m_standardOutput += QString::fromUtf8(m_process->readAllStandardOutput());
    m_standardError += QString::fromUtf8(m_process->readAllStandardError());
}

quint16 freeLocalPort()
{
    QTcpServer server;
    // Port 0 lets the system choose. The listener closes on return, so the port is free but not
    // reserved.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

bool waitForTls(quint16 port, ServerProcess &server, QSslCertificate *served)
{
    // The port was free when it was picked, and another test's server may have picked it too: a handshake counts
    // only once this server has said that it listens there.
    const QString listening = QStringLiteral("waiting for incoming connections, address: 127.0.0.1:%1.").arg(port);
    // The text must match the server's log line exactly. Its closing full stop keeps port 4433
    // from matching a line about 44331.
    if (!server.waitForOutput(listening))
        return false;
    const QDeadlineTimer deadline(waitCeilingMs(60000));
    bool handshaken = false;
    // Until a handshake completes or the server ends: a refused connection ends an attempt at once, and the next
    // comes on the wait's next round; a handshake with a busy server may take as long as it needs.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            // True here only ends the wait early; handshaken stays false, so the caller learns of
            // the failure without sitting out the ceiling.
            if (!server.isRunning())
                return true;
            QSslSocket socket;
            socket.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            // All attempts share one deadline, so a slow handshake may use up what is left of it.
            // The floor of 1 ms keeps the timeout positive once nothing is left.
            if (!socket.waitForEncrypted(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
            // Written only after a completed handshake; on failure the caller's certificate stays
            // as it was.
            if (served != nullptr)
                *served = socket.peerCertificate();
            handshaken = !socket.peerCertificate().isNull();
            return true;
        },
        int(std::max<qint64>(1, deadline.remainingTime()))));
    return handshaken;
}
