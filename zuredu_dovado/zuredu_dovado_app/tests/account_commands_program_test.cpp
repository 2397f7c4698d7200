// The account commands as the real program carries them out: the password read from standard input, the
// account in the database file, and no password left in the arguments that other users can read.
#include "database_lock.h"
#include "notify_socket.h"
#include "password_store.h"
#include "process_helpers.h"
#include "test_timing.h"
#include "user.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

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
    }

    // One line, its line end left out. The server then starts and runs until it is asked to close.
    {
        ServerProcess server(createArguments, serverEnvironment(), "s3cret!\r\nnext line\n");
        EXPECT_TRUE(server.waitForOutput(QStringLiteral("\"Admin account created. Username: root\"")))
            << server.output().toStdString();
        result = server.stop(SIGTERM);
    }
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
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

} // namespace
