/*
 * Logs in through a real directory server process and checks both the answer and the local user
 * that the login leaves behind. One server with fixed entries serves the whole suite, while each
 * test gets its options and a local account anew in SetUp. Most logins go through the processor as
 * requests and wait for the response. Where a test must act between the start of a login and its
 * answer, it runs the login routine directly and collects the statuses from its signal. The last
 * test swaps the server for a scripted one that keeps connections open, so that the queueing of
 * logins can be counted.
 */
#include "processor_fixture.h"

#include "handshake_login_logout/login/login_via_directory_server_routine.h"

#include "directory_server_options.h"
#include "engine.h"
#include "log_capture.h"
#include "login_request.h"
#include "login_response.h"
#include "login_throttle.h"
#include "password_store.h"
#include "scripted_directory.h"
#include "server_property_engine.h"
#include "slapd_server.h"
#include "test_timing.h"
#include "user_engine.h"
#include "user_session.h"

#include <QPointer>
#include <QTcpServer>
#include <QTest>

using namespace client_server_protocol;
using network_message_processor_impl::LoginViaDirectoryServerRoutine;

namespace {

// The directory holds an entry under this very name, so the search succeeds and the refusal must
// come from the name not being fit for a local user.
const QString kLongName(129, QLatin1Char('l'));

class DirectoryLoginTest : public ProcessorFixture
{
protected:
    // The server starts once for all tests, after the base class has set up its own part. A failed
    // start ends this function at the assertion, with s_slapd already set, so that the tear-down
    // can still delete it.
    static void SetUpTestSuite()
    {
        ProcessorFixture::SetUpTestSuite();
        s_slapd = new SlapdServer();
        // Each entry serves a case: jdoe is stored as "JDoe" to show that letter case does not
        // matter, two entries answer to "twin" to make the name ambiguous, and alice also exists
        // as a local account with another password.
        ASSERT_TRUE(s_slapd->start(SlapdServer::ldif(
            SlapdServer::person("jdoe", "JDoe", "jdoe-pw", {"givenName: Jane", "mail: jane@example.com"})
            + SlapdServer::person("twin1", "twin", "pw") + SlapdServer::person("twin2", "twin", "pw")
            + SlapdServer::person("alice", "alice", "alice-pw") + SlapdServer::person("long", kLongName, "pw"))));
    }
    // Undone in the reverse order of the set-up: the server goes first, then what the base class
    // holds.
    static void TearDownTestSuite()
    {
        delete s_slapd;
        s_slapd = nullptr;
        ProcessorFixture::TearDownTestSuite();
    }

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // Working options are put back before each test, so a test may leave wrong ones behind.
        setOptions(s_slapd->port(), QString::fromLatin1(SlapdServer::ServicePassword));
        // A local account that the directory also holds.
        EXPECT_FALSE(engine()
                         ->userEngine()
                         ->createUser(User(engine()->userEngine()->nextUserId(), QStringLiteral("alice"),
                                           QStringLiteral("!"), UserStatus::Active, false, UserProperties(), 1, 1))
                         .isRefused());
    }

    // Replaces the whole set of options, with the port and the service password as the parts a
    // test can break. A login that is waiting for the directory ends when the options change, so
    // call this before starting one unless that is the point of the test.
    void setOptions(quint16 port, const QString &servicePassword)
    {
        engine()->serverPropertyEngine()->setDirectoryServerOptions(DirectoryServerOptions(
            true, HostPort(QStringLiteral("127.0.0.1"), port), false, QString::fromLatin1(SlapdServer::ServiceDn),
            servicePassword, QString::fromLatin1(SlapdServer::PeopleDn), QStringLiteral("uid"), false, 3600000,
            DirectoryFieldMapping::defaultMapping()));
    }

    // Goes the way of a client's request before it has a session. The id is raised first, so
    // requests within a test carry 11, 12 and so on.
    std::shared_ptr<LoginResponse> login(const QString &userName, const QString &password)
    {
        return answerOf<LoginResponse>(m_processor->createPreLoginRequestHandler(
            LoginRequest(++m_requestId, userName, password, ClientType(ClientType::Web), QString(), false)));
    }
    // A missing response fails the test here and yields UnknownError, so the caller's comparison
    // goes on without dereferencing null.
    LoginResponseStatus::Value statusOf(const QString &userName, const QString &password)
    {
        const auto response = login(userName, password);
        EXPECT_NE(response, nullptr);
        return response ? response->status().value() : LoginResponseStatus::UnknownError;
    }
    // Gives a null User when there is no such local account, which the refusal tests rely on.
    User user(const QString &userName) const { return engine()->userEngine()->userByUserName(userName); }
    // jdoe's web login with his right password, not started yet; the status of its answer goes to *statuses.
    LoginViaDirectoryServerRoutine *jdoeLogin(QList<LoginResponseStatus::Value> *statuses)
    {
        // Calling the routine without the processor lets a test change accounts or options while
        // the login is under way. The caller has to start it with startAndDeleteLater or delete
        // it.
        auto *routine = new LoginViaDirectoryServerRoutine(
            LoginRequest(1, QStringLiteral("jdoe"), QStringLiteral("jdoe-pw"), ClientType(ClientType::Web), QString(),
                         false),
            server());
        // The connection has no context object and keeps the bare pointer, so the list must
        // outlive the routine or at least its last signal.
        QObject::connect(routine, &LoginViaDirectoryServerRoutine::done,
                         [statuses](const LoginResponse &response, UserSession *) {
                             statuses->append(response.status().value());
                         });
        return routine;
    }

    static SlapdServer *s_slapd;
    quint32 m_requestId = 10;
};

SlapdServer *DirectoryLoginTest::s_slapd = nullptr;

TEST_F(DirectoryLoginTest, TheDirectoryChecksThePasswordAndTheLocalUserFollowsTheEntry)
{
    const auto first = login(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw"));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->status().value(), LoginResponseStatus::Success);
    const User jdoe = user(QStringLiteral("jdoe"));
    ASSERT_FALSE(jdoe.isNull());
    EXPECT_EQ(first->userId(), jdoe.userId());
    EXPECT_TRUE(jdoe.properties().isUserFromDirectoryServer());
    EXPECT_EQ(jdoe.properties().firstName(), QStringLiteral("Jane"));
    // The directory keeps checking the password, so the local record holds the unusable mark
    // instead of a hash of the password just used.
    EXPECT_EQ(jdoe.passwordHash(), PasswordStore::unusable());

    // The name in any letter case is the same user.
    const auto second = login(QStringLiteral("JDoe"), QStringLiteral("jdoe-pw"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->status().value(), LoginResponseStatus::Success);
    // The same id shows that the second spelling found the existing record and did not create
    // another user.
    EXPECT_EQ(second->userId(), jdoe.userId());
}

TEST_F(DirectoryLoginTest, RefusalsCarryTheirReasons)
{
    // The password is right in the directory for "Alice", yet the local account of that name is
    // not taken over, even when asked for in another letter case. The empty password needs its own
    // refusal: in LDAP a simple bind with a name and no password counts as unauthenticated, and a
    // server may accept it.
    const struct {
        const char *name;
        QString userName;
        QString password;
        LoginResponseStatus::Value status;
    } cases[] = {
        {"wrong password", "jdoe", "wrong", LoginResponseStatus::DirectoryServerInvalidCredentialsError},
        {"empty password", "jdoe", "", LoginResponseStatus::InvalidPasswordError},
        {"nobody", "nobody", "pw", LoginResponseStatus::NoSuchUserError},
        {"two entries", "twin", "pw", LoginResponseStatus::DirectoryServerDuplicateUsersError},
        {"local account", "Alice", "alice-pw", LoginResponseStatus::NoSuchUserError},
        // A name the directory finds but that is no local user name is answered as a wrong password, whatever the
        // password: the answer must not tell that it was right.
        {"name too long", kLongName, "pw", LoginResponseStatus::DirectoryServerInvalidCredentialsError},
        {"spaces around the name", " jdoe ", "jdoe-pw", LoginResponseStatus::DirectoryServerInvalidCredentialsError},
        {"full-width letters", "\uff4a\uff44\uff4f\uff45", "jdoe-pw",
         LoginResponseStatus::DirectoryServerInvalidCredentialsError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(c.userName, c.password), c.status);
    }
    // A refused login must leave no trace: no local user is created for a found entry, and alice
    // stays a local account.
    EXPECT_TRUE(user(QStringLiteral("jdoe")).isNull());
    EXPECT_TRUE(user(QStringLiteral("twin")).isNull());
    EXPECT_FALSE(user(QStringLiteral("alice")).properties().isUserFromDirectoryServer());
}

TEST_F(DirectoryLoginTest, SuspendedDirectoryUsersAndBrokenDirectoriesAreRefused)
{
    // The first login creates the local record that is suspended next.
    ASSERT_EQ(statusOf(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")), LoginResponseStatus::Success);
    User jdoe = user(QStringLiteral("jdoe"));
    EXPECT_FALSE(engine()
                     ->userEngine()
                     ->updateUser(User(jdoe.userId(), jdoe.userName(), jdoe.passwordHash(), UserStatus::Suspended,
                                       false, jdoe.properties(), jdoe.createdUtcMillis(), 2))
                     .isRefused());
    // A suspended account gets the wrong-password answer whatever the password, and every try counts: neither the
    // answer nor the pauses tell a right password from a wrong one.
    LoginThrottle *throttle = LoginThrottle::of(server());
    // The current settings are copied and one figure is changed, so the others stay as they were.
    // With a limit of two, the two tries below are just enough to start a lock-out.
    LoginThrottle::Settings settings = throttle->settings();
    settings.maxFailures = 2;
    throttle->setSettings(settings);
    throttle->setRefusalDelayMsec(0);
    for (const QString &password : {QStringLiteral("jdoe-pw"), QStringLiteral("wrong")}) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_EQ(statusOf(QStringLiteral("jdoe"), password),
                  LoginResponseStatus::DirectoryServerInvalidCredentialsError);
    }
    // One try used the right password and one a wrong one. Had the right one not counted, there
    // would be one failure out of two and no lock-out. These logins are counted under a null
    // address, so the same one is asked for here.
    EXPECT_GT(throttle->lockoutRemainingMsec(QStringLiteral("jdoe"), QHostAddress()), 0);
    // Lifts the lock-out, which would otherwise refuse the next logins before the directory is
    // asked.
    throttle->recordSuccess(QStringLiteral("jdoe"), QHostAddress());

    // Active again, so that what the directory answers decides.
    jdoe = user(QStringLiteral("jdoe"));
    EXPECT_FALSE(engine()
                     ->userEngine()
                     ->updateUser(User(jdoe.userId(), jdoe.userName(), jdoe.passwordHash(), UserStatus::Active, false,
                                       jdoe.properties(), jdoe.createdUtcMillis(), 3))
                     .isRefused());
    // The user's password is right here, so the status can only stem from the service account
    // failing to bind.
    setOptions(s_slapd->port(), QStringLiteral("wrong"));
    EXPECT_EQ(statusOf(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")),
              LoginResponseStatus::DirectoryServerMisconfigurationError);

    // Listening on port 0 lets the system pick a free port. Once closed, nothing listens there and
    // a connection is refused at once, without waiting for a timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    setOptions(port, QString::fromLatin1(SlapdServer::ServicePassword));
    EXPECT_EQ(statusOf(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")),
              LoginResponseStatus::DirectoryServerUnavailableError);
}

// Suspended while the directory checks the right password: answered as a wrong password all the same, not with
// the status that only a right password reaches.
TEST_F(DirectoryLoginTest, AnAccountSuspendedDuringTheDirectorysCheckFailsAsAWrongPassword)
{
    ASSERT_EQ(statusOf(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")), LoginResponseStatus::Success);
    QList<LoginResponseStatus::Value> statuses;
    auto *routine = jdoeLogin(&statuses);
    routine->startAndDeleteLater();
    // The directory's reply needs the event loop, which has not run since the start. This makes
    // sure that the suspension below falls between the first check of the account and the answer.
    ASSERT_TRUE(statuses.isEmpty());
    const User jdoe = user(QStringLiteral("jdoe"));
    EXPECT_FALSE(engine()
                     ->userEngine()
                     ->updateUser(User(jdoe.userId(), jdoe.userName(), jdoe.passwordHash(), UserStatus::Suspended,
                                       false, jdoe.properties(), jdoe.createdUtcMillis(), 2))
                     .isRefused());
    ASSERT_TRUE(waitUntil([&] { return !statuses.isEmpty(); }));
    // Comparing the whole list also shows that the login answered once.
    EXPECT_EQ(statuses,
              QList<LoginResponseStatus::Value>{LoginResponseStatus::DirectoryServerInvalidCredentialsError});
}

TEST_F(DirectoryLoginTest, ChangedSettingsEndAWaitingLogin)
{
    QList<LoginResponseStatus::Value> statuses;
    auto *routine = jdoeLogin(&statuses);
    // Becomes null when the routine is deleted, which tells the test when no further signal can
    // come.
    const QPointer<LoginViaDirectoryServerRoutine> alive(routine);
    routine->startAndDeleteLater();
    setOptions(s_slapd->port() + 0, QStringLiteral("changed"));
    // No events are processed in between, so the answer must come from within setOptions itself.
    EXPECT_EQ(statuses, QList<LoginResponseStatus::Value>{LoginResponseStatus::DirectoryServerUnavailableError});
    // Nothing more can come once the routine has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, waitCeilingMs(15000)));
    // Neither a late reply from the directory nor the clean-up may add a second answer.
    EXPECT_EQ(statuses.size(), 1);
}

TEST_F(DirectoryLoginTest, AFewDirectoryLoginsAreUnderWayAtOnceAndTheRestWaitTheirTurn)
{
    // A directory that takes connections and never answers.
    ScriptedDirectory directory;
    directory.setResponder([](const ScriptedDirectory::Request &) { return QByteArray(); });
    setOptions(directory.port(), QString::fromLatin1(SlapdServer::ServicePassword));
    // Three more than may be under way, so with a cap of N there are N connections and three
    // logins in line.
    constexpr int kLogins = LoginViaDirectoryServerRoutine::kMaxUnderWay + 3;
    QList<QPointer<LoginViaDirectoryServerRoutine>> routines;
    for (int i = 0; i < kLogins; ++i) {
        routines.append(new LoginViaDirectoryServerRoutine(LoginRequest(i + 1, QStringLiteral("waiting%1").arg(i),
                                                                        QStringLiteral("pw"),
                                                                        ClientType(ClientType::Web), QString(), false),
                                                           server()));
        routines.last()->startAndDeleteLater();
    }
    // Each login has connected or taken its place in line as it started.
    const int cap = LoginViaDirectoryServerRoutine::kMaxUnderWay;
    ASSERT_TRUE(waitUntil([&] { return directory.acceptedCount() == cap; }));
    // The peak is checked as well as the total, since connections opened and closed in turn would
    // give the same total.
    EXPECT_EQ(directory.mostOpenAtOnce(), cap);

    // A login given up (its client left) closes its connection, and the first in line takes its place.
    delete routines.first();
    // One more connection is accepted, N + 1 in all, while two logins stay in line.
    EXPECT_TRUE(waitUntil([&] { return directory.acceptedCount() == cap + 1; }));
    EXPECT_LE(directory.mostOpenAtOnce(), cap);
    // The first pointer is already null, and deleting null does nothing. The loop runs no events,
    // so the places freed on the way must not lead to connections for logins that are deleted a
    // moment later; the unchanged total below checks this.
    for (const auto &routine : std::as_const(routines))
        delete routine.data();
    EXPECT_TRUE(waitUntil([&] { return directory.openCount() == 0; }));
    EXPECT_EQ(directory.acceptedCount(), cap + 1);
}

} // namespace
