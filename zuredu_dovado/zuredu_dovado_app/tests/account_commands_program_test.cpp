// The account commands as the real program carries them out: the password read from standard input, the
// account in the database file, and no password left in the arguments that other users can read.
#include "command_line_args.h"
#include "database_lock.h"
#include "notify_socket.h"
#include "password_store.h"
#include "process_helpers.h"
#include "test_timing.h"
#include "tsan_annotations.h"
#include "user.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

class AccountCommandsProgramTest : public ::testing::Test
{
protected:
    QString storage() const { return m_dir.filePath(QStringLiteral("storage")); }
    QString database() const { return DatabaseLock::databaseFilePath(storage()); }

    QStringList arguments(const QString &command, const QString &userName) const
    {
        return QStringList{QStringLiteral("--listen"),
                           QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--storage-dir"),
                           storage(),
                           command,
                           QStringLiteral("--username"),
                           userName}
        + testCertificateArguments();
    }

    // The stored password form of the user, checked against the password.
    PasswordStore::CheckResult check(const QString &userName, const QString &password) const
    {
        const QString form =
            sqlite3(database(), QStringLiteral("SELECT PASSWORD_HASH FROM USER WHERE USER_NAME = '%1'").arg(userName));
        return PasswordStore::check(form, User::passwordHashFromPassword(password));
    }

    QTemporaryDir m_dir;
};

TEST_F(AccountCommandsProgramTest, ThePasswordComesFromStandardInput)
{
    const QString program = QStringLiteral(TESMAR_SERVER_PROGRAM);
    const QStringList createArguments = arguments(QStringLiteral("--create-admin"), QStringLiteral("root"))
        << QStringLiteral("--password") << QStringLiteral("-");

    // Nothing on standard input, or an empty line, is no password: the message says the line is empty, since the
    // option was given.
    ProcessResult result;
    for (const QByteArray &input : {QByteArray(), QByteArray("\n"), QByteArray("\r\n")}) {
        SCOPED_TRACE(input.toPercentEncoding().toStdString());
        result = runProcess(program, createArguments, serverEnvironment(), input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.startsWith(
            QStringLiteral("The password line on standard input is empty (or there was no line)")))
            << result.standardError.toStdString();
        // What a password may be, and no word of a strength that nothing checks.
        EXPECT_TRUE(result.standardError.contains(CommandLineArgs::passwordRule())) << result.standardError.toStdString();
        EXPECT_FALSE(result.standardError.contains(QStringLiteral("mix of upper and lower case")));
    }
    // It stops before anything is opened: no database was made.
    EXPECT_FALSE(QFile::exists(database()));

    // One line, its line end left out. The server then starts and runs until it is asked to close.
    {
        ServerProcess server(createArguments, serverEnvironment(), "s3cret!\r\nnext line\n");
        EXPECT_TRUE(server.waitForOutput(QStringLiteral("\"Admin account created. Username: root\"")))
            << server.output().toStdString();
        result = server.stop(SIGTERM);
    }
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    // From a pipe nothing is asked.
    EXPECT_FALSE(result.output().contains(QStringLiteral("Password for"))) << result.output().toStdString();
    EXPECT_EQ(sqlite3(database(), QStringLiteral("SELECT IS_ADMIN FROM USER WHERE USER_NAME = 'root'")),
              QStringLiteral("1"));
    EXPECT_EQ(check(QStringLiteral("root"), QStringLiteral("s3cret!")), PasswordStore::CheckResult::Match);

    {
        ServerProcess server(arguments(QStringLiteral("--change-password"), QStringLiteral("root"))
                                 << QStringLiteral("--password") << QStringLiteral("-"),
                             serverEnvironment(), "n3w\n");
        EXPECT_TRUE(server.waitForOutput(QStringLiteral("\"Successfully updated password of user: root\"")))
            << server.output().toStdString();
        result = server.stop(SIGTERM);
    }
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    EXPECT_EQ(check(QStringLiteral("root"), QStringLiteral("n3w")), PasswordStore::CheckResult::Match);
    EXPECT_FALSE(result.output().contains(QStringLiteral("n3w")));
}

// A password with a space is no password of the command's: the refusal says what a password may be, and the server
// starts without the change.
TEST_F(AccountCommandsProgramTest, APasswordWithASpaceIsRefusedInWordsThatSayWhy)
{
    ProcessResult result;
    {
        ServerProcess server(arguments(QStringLiteral("--create-admin"), QStringLiteral("carol"))
                                 << QStringLiteral("--password") << QStringLiteral("-"),
                             serverEnvironment(), "correct horse\n");
        EXPECT_TRUE(server.waitForOutput(CommandLineArgs::passwordRule())) << server.output().toStdString();
        EXPECT_TRUE(server.waitForOutput(QStringLiteral("Listening on"))) << server.output().toStdString();
        result = server.stop(SIGTERM);
    }
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    EXPECT_EQ(sqlite3(database(), QStringLiteral("SELECT COUNT(*) FROM USER WHERE USER_NAME = 'carol'")),
              QStringLiteral("0"));
}

// A service run stays up, so its arguments can be read while it runs.
TEST_F(AccountCommandsProgramTest, ARunningServerShowsNoPasswordInItsArguments)
{
    NotifySocket notify(m_dir.filePath(QStringLiteral("notify")));
    QProcessEnvironment environment = serverEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path());
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(TESMAR_SERVER_PROGRAM),
                 QStringList{QStringLiteral("--run-as-service")}
                     << arguments(QStringLiteral("--create-admin"), QStringLiteral("root"))
                     << QStringLiteral("--password=inline-pw") << QStringLiteral("--ssl-private-key-password")
                     << QStringLiteral("key-pw"));
    ASSERT_TRUE(server.waitForStarted(waitCeilingMs(30000)));
    // Ready comes after the start-up, the account command with it.
    ASSERT_FALSE(notify.receiveUntil("READY=1", 60000).isEmpty());

    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(server.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    EXPECT_TRUE(shown.contains("--ssl-private-key-password")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("root"));
    EXPECT_FALSE(shown.contains("inline-pw"));
    EXPECT_FALSE(shown.contains("key-pw"));

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(waitCeilingMs(60000)));
    EXPECT_EQ(server.exitCode(), 0);
    const QByteArray log = server.readAllStandardOutput() + server.readAllStandardError();
    EXPECT_TRUE(log.contains("\"Admin account created. Username: root\"")) << log.toStdString();
    EXPECT_FALSE(log.contains("inline-pw"));
    EXPECT_EQ(check(QStringLiteral("root"), QStringLiteral("inline-pw")), PasswordStore::CheckResult::Match);
}

// The program on a terminal of its own (a pseudo-terminal), as a person runs it at a console: what it shows there,
// what is typed, and the terminal's settings as the program leaves them.
class TerminalRun
{
public:
    explicit TerminalRun(const QStringList &arguments)
    {
        // Everything the child needs is made before the fork: it only runs the program.
        QList<QByteArray> arguments8{QByteArrayLiteral(TESMAR_SERVER_PROGRAM)};
        for (const QString &argument : arguments)
            arguments8.append(argument.toLocal8Bit());
        QList<QByteArray> environment8;
        for (const QString &variable : serverEnvironment().toStringList())
            environment8.append(variable.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &argument : arguments8)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &variable : environment8)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        m_processId = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_processId == 0) {
            ::execve(argv.front(), argv.data(), envp.data());
            ::_exit(127);
        }
        // The terminal side held open here too, so that its settings can be read after the program has ended.
        if (m_master >= 0)
            m_terminal = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }

    ~TerminalRun()
    {
        if (m_processId > 0 && !m_ended) {
            ::kill(m_processId, SIGKILL);
            end();
        }
        if (m_terminal >= 0)
            ::close(m_terminal);
        if (m_master >= 0)
            ::close(m_master);
    }

    TerminalRun(const TerminalRun &) = delete;
    TerminalRun &operator=(const TerminalRun &) = delete;

    bool started() const { return m_processId > 0 && m_master >= 0 && m_terminal >= 0; }

    // Reads what the terminal shows until it holds the text; false when the program ends or the ceiling passes.
    bool waitFor(const QByteArray &text, int ceilingMs = 60000)
    {
        const QDeadlineTimer deadline(waitCeilingMs(ceilingMs));
        while (!m_shown.contains(text)) {
            if (deadline.hasExpired() || !readSome(deadline))
                return false;
        }
        return true;
    }

    void type(const QByteArray &keys) { EXPECT_EQ(::write(m_master, keys.constData(), size_t(keys.size())), keys.size()); }

    bool echoes() const
    {
        termios settings {};
        EXPECT_EQ(::tcgetattr(m_terminal, &settings), 0);
        return (settings.c_lflag & ECHO) != 0;
    }

    // Sends the signal, then reads until the program has ended; its wait status.
    int stop(int signalNumber)
    {
        ::kill(m_processId, signalNumber);
        return end();
    }

    // Reads until the program has ended; its wait status.
    int end()
    {
        const QDeadlineTimer deadline(waitCeilingMs(60000));
        int status = 0;
        while (::waitpid(m_processId, &status, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                ::kill(m_processId, SIGKILL);
                ::waitpid(m_processId, &status, 0);
                break;
            }
            readSome(QDeadlineTimer(100));
        }
        m_ended = true;
        return status;
    }

    const QByteArray &shown() const { return m_shown; }

private:
    // What has come until the deadline; false once the terminal is closed.
    bool readSome(const QDeadlineTimer &deadline)
    {
        pollfd wait{m_master, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready <= 0)
            return ready == 0;
        char buffer[4096];
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        m_shown.append(buffer, count);
        return true;
    }

    int m_master = -1;
    int m_terminal = -1;
    pid_t m_processId = -1;
    bool m_ended = false;
    QByteArray m_shown;
};

// On a terminal the password is asked for by name on standard error and not shown as it is typed; the terminal
// shows what is typed again once the line is read, and also when Ctrl+C ends the program at the prompt.
TEST_F(AccountCommandsProgramTest, OnATerminalThePasswordIsAskedForAndNotShown)
{
    const QStringList createArguments = arguments(QStringLiteral("--create-admin"), QStringLiteral("dora"))
        << QStringLiteral("--password") << QStringLiteral("-");
    {
        SCOPED_TRACE("typed and Enter");
        TerminalRun run(createArguments);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("Password for dora: ", 30000)) << run.shown().constData();
        EXPECT_FALSE(run.echoes());
        run.type("typed-S3cret\r");
        ASSERT_TRUE(run.waitFor("Admin account created. Username: dora")) << run.shown().constData();
        EXPECT_TRUE(run.echoes());
        const int status = run.stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << run.shown().constData();
        EXPECT_FALSE(run.shown().contains("typed-S3cret")) << run.shown().constData();
        EXPECT_EQ(check(QStringLiteral("dora"), QStringLiteral("typed-S3cret")), PasswordStore::CheckResult::Match);
    }
#ifndef TESMAR_THREAD_SANITIZER
    // Not under ThreadSanitizer: its runtime holds a signal back until the program's next call it watches, and the
    // read at the prompt returns first, so the handler that restores the terminal has gone before the signal comes.
    {
        SCOPED_TRACE("Ctrl+C at the prompt");
        TerminalRun run(arguments(QStringLiteral("--change-password"), QStringLiteral("dora"))
                        << QStringLiteral("--password") << QStringLiteral("-"));
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("Password for dora: ", 30000)) << run.shown().constData();
        run.type("half");
        EXPECT_FALSE(run.echoes());
        run.type("\x03");
        const int status = run.end();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << run.shown().constData();
        EXPECT_TRUE(run.echoes());
        EXPECT_FALSE(run.shown().contains("half")) << run.shown().constData();
        EXPECT_EQ(check(QStringLiteral("dora"), QStringLiteral("typed-S3cret")), PasswordStore::CheckResult::Match);
    }
#endif
}

} // namespace
