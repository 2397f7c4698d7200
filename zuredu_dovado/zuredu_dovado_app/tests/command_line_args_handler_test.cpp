// The account commands over the real engine and a real database file. Each case runs one command and then reads
// the USER table from the file, on a connection of its own.
#include "command_line_args_handler.h"

#include "engine_fixture.h"
#include "input_validators.h"
#include "log_capture.h"
#include "password_store.h"
#include "user_engine.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

enum class Command { CreateAdmin, ChangePassword };

// Starts each test with two accounts, ann and the administrator boss, and runs commands from a
// full argument list against the fixture's engine. boss is inserted last, and
// CreateAdminAddsOneAdministrator expects a new account to get a higher id than his.
class CommandLineArgsHandlerTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        // Must come first: GoogleTest calls only this override, so the base's set-up runs only if
        // it is called here, and the inserts need it.
        EngineFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann"));
        m_boss = insertUser(QStringLiteral("boss"), true);
        finishTurn();
    }

    // Only the command, the name and the password vary. The handler's methods are handed m_engine,
    // so the commands work on the fixture's engine and not on one opened from these arguments.
    CommandLineArgs args(Command command, const QString &userName, const QString &password) const
    {
        return CommandLineArgs(QStringList{
            QStringLiteral("zuredu_dovado"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:7777"),
            QStringLiteral("--storage-dir"), m_dir.filePath(QStringLiteral("storage")),
            command == Command::CreateAdmin ? QStringLiteral("--create-admin") : QStringLiteral("--change-password"),
            QStringLiteral("--username"), userName, QStringLiteral("--password"), password});
    }

    // Calls the command's own method rather than execute, to learn from its result whether the
    // command was carried out. finishTurn follows before a test reads the table.
    bool run(Command command, const QString &userName, const QString &password)
    {
        const CommandLineArgsHandler handler(args(command, userName, password));
        const bool done = command == Command::CreateAdmin ? handler.executeCreateAdminCommand(m_engine)
                                                          : handler.executeUpdateUserPasswordCommand(m_engine);
        finishTurn();
        return done;
    }

    // Every row of the USER table as the file holds it.
    QStringList userRows() const
    {
        // The 8 below is the number of columns and must keep in step with them. PROPERTIES is read
        // as hex so that its bytes compare as text. The order by id puts a new account last.
        return query(QStringLiteral("SELECT USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, "
                                    "hex(PROPERTIES), CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS FROM USER "
                                    "ORDER BY USER_ID"),
                     8);
    }

    User m_ann;
    User m_boss;
};

// The validator's refusal, and what a password of the commands may be.
QString passwordError(const QString &password)
{
    // Taken from the validator and the rule themselves, so the tests check that the reason reaches
    // the log without fixing its wording.
    return PasswordInputValidator(1).validate(password).errorText() + QStringLiteral(". ")
        + CommandLineArgs::passwordRule();
}

// Runs each refused command and expects one warning, no password in the log and every row as
// before. The rows include the hashes and the change times, so a write that altered nothing but
// the time would show too.
TEST_F(CommandLineArgsHandlerTest, RefusedCommandsLeaveTheAccountsAsTheyWere)
{
    // Three passwords the commands are expected to refuse: for length, for a letter outside ASCII
    // and for a space.
    const QString tooLong(129, QLatin1Char('a'));
    const QString nonAscii = QString::fromUtf8("p\xC3\xA4sswort");
    const QString withSpace = QStringLiteral("correct horse");
    struct Case {
        Command command;
        QString userName;
        QString password;
        QString warning;
    };
    // Each case has one thing wrong. newbie is a free name and ann an existing account, so in the
    // password cases the password alone is the ground for refusal.
    const QList<Case> cases = {
        {Command::CreateAdmin, QStringLiteral("ann"), QStringLiteral("secret"),
         QStringLiteral("Failed to create user with admin rights. The \\\"ann\\\" username is already taken")},
        {Command::CreateAdmin, QStringLiteral("bad\tname"), QStringLiteral("secret"),
         QStringLiteral("Failed to create user with admin rights. ")
             + UserNameInputValidator().validate(QStringLiteral("bad\tname")).errorText()},
        {Command::CreateAdmin, QStringLiteral("newbie"), nonAscii,
         QStringLiteral("Failed to create user with admin rights. ") + passwordError(nonAscii)},
        {Command::CreateAdmin, QStringLiteral("newbie"), tooLong,
         QStringLiteral("Failed to create user with admin rights. ") + passwordError(tooLong)},
        {Command::ChangePassword, QStringLiteral("nobody"), QStringLiteral("secret"),
         QStringLiteral("User with username: nobody not found.")},
        // Names are compared exactly.
        {Command::ChangePassword, QStringLiteral("Ann"), QStringLiteral("secret"),
         QStringLiteral("User with username: Ann not found.")},
        {Command::ChangePassword, QStringLiteral("ann"), nonAscii,
         QStringLiteral("Failed to update user password. ") + passwordError(nonAscii)},
        {Command::ChangePassword, QStringLiteral("ann"), withSpace,
         QStringLiteral("Failed to update user password. ") + passwordError(withSpace)},
    };
    // Read once, before the loop, so a change made by one case fails that case and is not taken as
    // the starting point of the next.
    const QStringList before = userRows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userName.toStdString() + " / " + c.warning.toStdString());
        ASSERT_FALSE(c.warning.endsWith(QStringLiteral(". "))); // the validator gave a reason
        // A new capture for each case, so that single sees this command's message alone.
        LogCapture log;
        EXPECT_FALSE(run(c.command, c.userName, c.password));
        EXPECT_EQ(log.single(), quoted(c.warning)) << log.text().toStdString();
        EXPECT_FALSE(log.contains(c.password)) << log.text().toStdString();
        EXPECT_EQ(userRows(), before);
    }
}

TEST_F(CommandLineArgsHandlerTest, CreateAdminAddsOneAdministrator)
{
    const QStringList before = userRows();
    const qint64 earliest = QDateTime::currentMSecsSinceEpoch();
    LogCapture log;
    // The name is kept as given, letter case and all.
    ASSERT_TRUE(run(Command::CreateAdmin, QStringLiteral("Root"), QStringLiteral("s3cret!")));
    const qint64 latest = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(log.single(), quoted(QStringLiteral("Admin account created. Username: Root")));

    const QStringList after = userRows();
    // Rows come ordered by id, so one row more with the first ones equal means that an account was
    // added and no old one touched.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.mid(0, before.size()), before);

    reopen();
    const User root = m_engine->userEngine()->userByUserName(QStringLiteral("Root"));
    ASSERT_FALSE(root.isNull());
    EXPECT_GT(root.userId(), m_boss.userId());
    EXPECT_TRUE(root.isAdmin());
    EXPECT_EQ(root.status(), UserStatus(UserStatus::Active));
    EXPECT_EQ(root.properties().nickname(), QStringLiteral("Administrator Root"));
    // Comparing with properties that hold the nickname alone shows that the command set no other.
    UserProperties onlyNickname;
    onlyNickname.setNickname(QStringLiteral("Administrator Root"));
    EXPECT_EQ(root.properties(), onlyNickname);
    EXPECT_EQ(root.createdUtcMillis(), root.lastModifiedUtcMillis());
    EXPECT_GE(root.createdUtcMillis(), earliest);
    EXPECT_LE(root.createdUtcMillis(), latest);
    // Kept in the salted form, never as the bare SHA-1 of the password.
    const QString clientHash = User::passwordHashFromPassword(QStringLiteral("s3cret!"));
    EXPECT_TRUE(root.passwordHash().startsWith(QStringLiteral("argon2id$"))) << root.passwordHash().toStdString();
    EXPECT_EQ(PasswordStore::check(root.passwordHash(), clientHash), PasswordStore::CheckResult::Match);
    // The same password without its last character must not match, which shows that the check
    // above can tell passwords apart.
    EXPECT_EQ(PasswordStore::check(root.passwordHash(), User::passwordHashFromPassword(QStringLiteral("s3cret"))),
              PasswordStore::CheckResult::Mismatch);
}

TEST_F(CommandLineArgsHandlerTest, ChangePasswordChangesOnlyTheHashAndTheTime)
{
    const qint64 earliest = QDateTime::currentMSecsSinceEpoch();
    LogCapture log;
    ASSERT_TRUE(run(Command::ChangePassword, QStringLiteral("boss"), QStringLiteral("n3w-pass")));
    // The order counts: the change is reported before the sessions. The number is 0 because the
    // test opens none.
    EXPECT_EQ(log.messages(),
              QStringList({quoted(QStringLiteral("Successfully updated password of user: boss")),
                           QStringLiteral("Ended 0 sessions of user boss: they were opened with the old password.")}));

    reopen();
    // Looked up by id, so that the comparison of names below means something.
    const User boss = m_engine->userEngine()->userByUserId(m_boss.userId());
    EXPECT_EQ(boss.userName(), m_boss.userName());
    EXPECT_EQ(boss.status(), m_boss.status());
    EXPECT_TRUE(boss.isAdmin());
    EXPECT_EQ(boss.properties(), m_boss.properties());
    EXPECT_EQ(boss.createdUtcMillis(), m_boss.createdUtcMillis());
    EXPECT_GE(boss.lastModifiedUtcMillis(), earliest);
    EXPECT_EQ(PasswordStore::check(boss.passwordHash(), User::passwordHashFromPassword(QStringLiteral("n3w-pass"))),
              PasswordStore::CheckResult::Match);
    // The other account is untouched.
    const User ann = m_engine->userEngine()->userByUserId(m_ann.userId());
    EXPECT_EQ(ann.passwordHash(), m_ann.passwordHash());
    EXPECT_EQ(ann.lastModifiedUtcMillis(), m_ann.lastModifiedUtcMillis());
}

// Which command execute chose is seen from the accounts: carol exists as an administrator after
// the first, and ann's password is pw2 after the second. Neither would hold if it took the wrong
// one.
TEST_F(CommandLineArgsHandlerTest, ExecuteRunsTheCommandTheCommandLineNames)
{
    const LogCapture log;
    CommandLineArgsHandler(args(Command::CreateAdmin, QStringLiteral("carol"), QStringLiteral("pw"))).execute(m_engine);
    CommandLineArgsHandler(args(Command::ChangePassword, QStringLiteral("ann"), QStringLiteral("pw2")))
        .execute(m_engine);
    finishTurn();
    UserEngine *users = m_engine->userEngine();
    EXPECT_TRUE(users->userByUserName(QStringLiteral("carol")).isAdmin());
    EXPECT_EQ(PasswordStore::check(users->userByUserName(QStringLiteral("ann")).passwordHash(),
                                   User::passwordHashFromPassword(QStringLiteral("pw2"))),
              PasswordStore::CheckResult::Match);
}

} // namespace
