/*
 * Exercises a server's message processor from the first handshake to the end of a session, asking
 * it both through real TCP clients and through request handlers run with no connection, as the web
 * API runs them. The fixture stores two users, one active and one suspended, and hands the login
 * throttle a clock that stands still until a test moves it. The throttle belongs to the server, so
 * a test that restarts the server has to go through the fixture's own restart to get that clock
 * back. Tests that depend on the password pool fill its queue first, then act while the login's
 * check is still waiting. Checks are made on the answer as well as on the server's state: pool
 * counts, the connection's bound session id, stored rows and the log.
 */
#include "network_message_processor.h"
#include "processor_fixture.h"
#include "request_handler.h"

#include "handshake_login_logout/login/login_via_local_database_routine.h"
#include "login_throttle.h"

#include "commit_gate.h"
#include "delete_user_session_request.h"
#include "engine.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "init_connection_request.h"
#include "init_connection_response.h"
#include "log_capture.h"
#include "login_request.h"
#include "login_response.h"
#include "logout_request.h"
#include "password_store.h"
#include "renew_web_api_access_token_request.h"
#include "renew_web_api_access_token_response.h"
#include "server_error_event.h"
#include "server_property_engine.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "test_timing.h"
#include "udp_crypt_key_changed_event.h"
#include "user.h"
#include "user_dao.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "test_timing.h"
#include "web_api_access_tokens.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <functional>

using namespace client_server_protocol;

namespace {

// A leading part of this password serves as a wrong one below, so a comparison that stopped at the
// shorter text would be caught.
const QString kBobPassword = QStringLiteral("correct horse battery");
// Used as the right password of a suspended account, to show that it gets no other answer than a
// wrong one.
const QString kCarolPassword = QStringLiteral("staple");

// Adds users, logins and a hand-driven throttle clock to the base fixture. Helpers that return a
// value report problems with EXPECT, as the ASSERT macros can be used only in functions returning
// void.
class HandshakeLoginLogoutTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: addUser() needs its storage, and setThrottleClock() needs its
        // server.
        ProcessorFixture::SetUp();
        m_bob = addUser(QStringLiteral("bob"), kBobPassword, UserStatus::Active);
        m_carol = addUser(QStringLiteral("carol"), kCarolPassword, UserStatus::Suspended);
        setThrottleClock();
    }

    // The throttle runs on the test's clock and refuses without waiting.
    void setThrottleClock()
    {
        // The lambda reads m_now on each call, so a test lets time pass just by adding to the
        // member. It captures the fixture, which therefore has to outlive the throttle's use of
        // the clock.
        throttle()->setClock([this] { return m_now; });
        throttle()->setRefusalDelayMsec(0);
    }

    // A server of this configuration with the processor attached.
    void restartServer(const ZureduDovadoConfig &config)
    {
        // The new server has a throttle of its own, so the clock and the zero refusal delay must
        // be set again. m_processor is replaced as well, and handlers made later in the test come
        // from the new one.
        startServer(config);
        m_processor = new NetworkMessageProcessor(server(), server());
        setThrottleClock();
    }

    // Looked up on each call and not kept, since restartServer() puts another server, with another
    // throttle, in its place.
    LoginThrottle *throttle() const { return LoginThrottle::of(server()); }

    // Writes the row straight through the DAO, without the user engine, under the next free id,
    // and returns that id. An existing id would be replaced, which is why it is taken from
    // nextUserId() right before.
    qint64 addUser(const QString &userName, const QString &password, UserStatus::Value status)
    {
        UserDao *dao = storage()->userDao();
        const qint64 userId = dao->nextUserId();
        // The last two numbers are the creation and modification times in milliseconds: created at
        // 100, modified at 200.
        dao->insertOrReplaceUser(
            User(userId, userName, storedForm(password), status, false, UserProperties(), 100, 200));
        return userId;
    }

    // Made once per password for the whole program: each costs a memory-hard hash.
    static QString storedForm(const QString &password)
    {
        // Keyed by the clear password and kept across tests, so bob and carol cost two hashes in a
        // whole run and not two per test.
        static QHash<QString, QString> forms;
        // The stored form is built from the password's hash and not from its clear text. That lets
        // a login present either of them, as the case table of the password test shows.
        if (!forms.contains(password))
            forms.insert(password, PasswordStore::makeStoredForm(User::passwordHashFromPassword(password)));
        return forms.value(password);
    }

    // Logs in over a framed connection and waits for the answer. Each call takes a new request id,
    // the first being 101. The result can be null when no answer comes, so callers assert on it
    // before reading it.
    std::shared_ptr<LoginResponse> login(const Client &client, const QString &userName, const QString &password,
                                         ClientType::Value clientType = ClientType::Windows,
                                         const QString &deviceToken = QString())
    {
        return call<LoginResponse>(
            client, LoginRequest(++m_requestId, userName, password, ClientType(clientType), deviceToken, false));
    }

    // Runs a handler made by the processor without a connection, as the web API does, and gives its answer.
    template <class ResponseType>
    std::shared_ptr<ResponseType> runWithoutConnection(RequestHandler *handler)
    {
        // A missing handler is reported here, but the call still goes on to answerOf() with it.
        EXPECT_NE(handler, nullptr);
        return answerOf<ResponseType>(handler);
    }

    // A login as the web API makes it: without a connection, from the caller's address.
    std::shared_ptr<LoginResponse> webLogin(const QString &userName, const QString &password, const QHostAddress &from)
    {
        // The address has to be on the handler before it runs, as the throttle counts failures by
        // it. The null check only avoids a crash here; runWithoutConnection() reports the missing
        // handler.
        RequestHandler *handler = m_processor->createPreLoginRequestHandler(
            LoginRequest(++m_requestId, userName, password, ClientType(ClientType::Web), QString(), false));
        if (handler)
            handler->setPeerAddress(from);
        return runWithoutConnection<LoginResponse>(handler);
    }

    void setBobStatus(UserStatus::Value status)
    {
        // Rebuilds the user with the status as the one real change and goes through the user
        // engine, unlike addUser(), so the running server learns of it. The modification time
        // moves on by one, from 200 to 201 on the first call. A refused update would leave the old
        // status in place and make the rest of the test meaningless, hence the check.
        const User user = engine()->userEngine()->userByUserId(m_bob);
        EXPECT_FALSE(engine()
                         ->userEngine()
                         ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), status, false,
                                           user.properties(), user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1))
                         .isRefused());
    }

    // Gives null for an id the pool does not know, which several tests use as proof that a session
    // is gone. The pointer is not owned by the caller and may dangle once the session ends; a test
    // that outlasts the session holds it in a QPointer.
    UserSession *session(const QByteArray &userSessionId) const
    {
        return server()->userSessionPool()->findByUserSessionId(userSessionId);
    }

    qint64 m_bob = 0;
    qint64 m_carol = 0;
    // The throttle's time in milliseconds. Nothing but the tests moves it, so a lock-out lasts
    // exactly as long as a test wants.
    qint64 m_now = 1;
    // Starts above the ids written out by hand in the tests (1 to 22), so the generated ones do
    // not collide with them.
    quint32 m_requestId = 100;
};

// Handshake

TEST_F(HandshakeLoginLogoutTest, AHandshakeOfTheServersVersionIsAnsweredInFull)
{
    const Client client = connectClient();
    // 21 is both the lowest and the highest version the server takes, so it is the one value that
    // gets an answer without an error.
    const auto response = call<HandshakeResponse>(client, HandshakeRequest(1, 21, HostPort(), {}));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error(), ResponseError());
    EXPECT_EQ(response->minProtocolVersionSupportedByServer(), 21);
    EXPECT_EQ(response->maxProtocolVersionSupportedByServer(), 21);
    EXPECT_TRUE(response->redirectHostPort().isNull());
    EXPECT_EQ(response->serverId(), engine()->serverPropertyEngine()->serverId());
    EXPECT_FALSE(response->serverId().isEmpty());
    EXPECT_EQ(response->networkMessageTypesSupportedByServer(), NetworkMessageType::allTypes().values());
    ASSERT_NE(client.connection, nullptr);
    EXPECT_EQ(client.connection->clientProtocolVersion(), 21);
    // A close queued behind the answer would take effect here; without this turn the check below
    // could pass too early.
    processEvents();
    EXPECT_TRUE(client.client->isConnected());
}

// The versions are one below the supported 21, one above it, and a negative number that must
// appear in the error text with its sign.
TEST_F(HandshakeLoginLogoutTest, AnUnsupportedVersionIsAnsweredAndTheConnectionClosed)
{
    for (const qint32 version : {20, 22, -1}) {
        SCOPED_TRACE(version);
        // Made anew for each version, as the connection before it has been closed by the refusal.
        const Client client = connectClient();
        const auto response = call<HandshakeResponse>(client, HandshakeRequest(2, version, HostPort(), {}));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 1);
        EXPECT_EQ(response->error().errorText(),
                  QStringLiteral("Unsupported protocol version provided by client: %1; while server expects "
                                 "protocol version from 21 to 21")
                      .arg(version));
        // The refusal still names the supported range, so a client can tell which version it would
        // need.
        EXPECT_EQ(response->maxProtocolVersionSupportedByServer(), 21);
        EXPECT_TRUE(client.client->waitForDisconnected());
        // The server's connection object goes on a turn of its own, not together with the client's
        // disconnect, so it is waited for separately.
        EXPECT_TRUE(waitFor([&] { return client.connection.isNull(); }));
    }
}

// There is no connection to close here, so the refusal of version 22 must be given without
// touching one. The answer carries the request's id, 3.
TEST_F(HandshakeLoginLogoutTest, AHandshakeWithoutAConnectionIsAnswered)
{
    const auto response = runWithoutConnection<HandshakeResponse>(
        m_processor->createPreLoginRequestHandler(HandshakeRequest(3, 22, HostPort(), {})));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId(), 3u);
    EXPECT_EQ(response->error().errorCode(), 1);
}

// Login

TEST_F(HandshakeLoginLogoutTest, ALoginIsCheckedAgainstTheStoredPassword)
{
    struct Case
    {
        const char *name;
        QString userName;
        QString password;
        LoginResponseStatus::Value status;
    };
    // The two suspended rows expect one status for the right and the wrong password, which shows
    // that the account's state wins over the result of the check. User names are compared with
    // their letter case, so "Bob" is nobody.
    const Case cases[] = {
        {"the password", QStringLiteral("bob"), kBobPassword, LoginResponseStatus::Success},
        {"its hash", QStringLiteral("bob"), User::passwordHashFromPassword(kBobPassword),
         LoginResponseStatus::Success},
        {"a wrong password", QStringLiteral("bob"), QStringLiteral("correct horse"),
         LoginResponseStatus::InvalidPasswordError},
        {"a wrong hash", QStringLiteral("bob"), User::passwordHashFromPassword(QStringLiteral("x")),
         LoginResponseStatus::InvalidPasswordError},
        {"the name in other letter case", QStringLiteral("Bob"), kBobPassword, LoginResponseStatus::NoSuchUserError},
        {"an unknown name", QStringLiteral("dave"), kBobPassword, LoginResponseStatus::NoSuchUserError},
        {"a suspended account", QStringLiteral("carol"), kCarolPassword, LoginResponseStatus::AccountIsNotActiveError},
        {"a suspended account, wrong password", QStringLiteral("carol"), kBobPassword,
         LoginResponseStatus::AccountIsNotActiveError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Client client = connectClient();
        // Counted per case, because the sessions of earlier successful cases may still be in the
        // pool.
        const int sessionsBefore = server()->userSessionPool()->userSessionCount();
        LogCapture log;
        const auto response = login(client, c.userName, c.password);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status().value(), c.status);
        EXPECT_FALSE(response->isCloudModeEnabled());
        // For the rows that send a hash this covers the hash too, as it is what stands in the
        // password field.
        EXPECT_FALSE(log.contains(c.password));
        if (c.status == LoginResponseStatus::Success) {
            EXPECT_EQ(response->userId(), m_bob);
            ASSERT_NE(session(response->userSessionId()), nullptr);
            EXPECT_EQ(client.connection->userSessionId(), response->userSessionId());
            // The session id must not reach the log in hex; its hash, checked on the next line, is
            // what identifies the session there.
            EXPECT_FALSE(log.contains(QString::fromLatin1(response->userSessionId().toHex())));
            EXPECT_TRUE(log.contains(QString::fromLatin1(session(response->userSessionId())->userSessionIdHash().toHex())));
            // The new session's key follows on the next turn.
            EXPECT_NE(waitForMessage<UdpCryptKeyChangedEvent>(client), nullptr);
        } else {
            // A refused login leaves nothing behind: user id -1, an empty session id, no new
            // session in the pool and a connection that is still unbound.
            EXPECT_EQ(response->userId(), -1);
            EXPECT_TRUE(response->userSessionId().isEmpty());
            EXPECT_EQ(server()->userSessionPool()->userSessionCount(), sessionsBefore);
            EXPECT_TRUE(client.connection->userSessionId().isEmpty());
        }
        // Keep the address below the lock-out.
        throttle()->recordSuccess(c.userName, QHostAddress::LocalHost);
    }
}

// An account suspended while its password is checked is refused as one suspended before: the answer is the same
// for the right password and a wrong one.
TEST_F(HandshakeLoginLogoutTest, AnAccountSuspendedDuringItsCheckIsRefusedWhateverThePassword)
{
    // Both passwords go through the same steps, so a difference in the answers could come only
    // from the password.
    for (const QString &password : {kBobPassword, QStringLiteral("wrong")}) {
        SCOPED_TRACE(password.toStdString());
        const Client client = connectClient();
        // Keep the password pool busy, so that the login's check waits in its queue.
        QObject context;
        // With four pool threads, forty hashes make about ten rounds of work ahead of the login's
        // check, which leaves time to suspend the account.
        for (int i = 0; i < 40; ++i) {
            PasswordStore::makeStoredFormAsync(User::passwordHashFromPassword(QStringLiteral("busy")), &context,
                                               [](const QString &) {});
        }
        // Sent without waiting, since the account has to change between the request and its
        // answer. login() would return only after the answer.
        client.client->send(LoginRequest(++m_requestId, QStringLiteral("bob"), password,
                                         ClientType(ClientType::Windows), QString(), false));
        // The routine exists once the request has arrived and been taken up. Suspending the
        // account before that would test the plain case of an account that was suspended all
        // along.
        ASSERT_TRUE(waitFor([&] {
            return server()->findChild<network_message_processor_impl::LoginViaLocalDatabaseRoutine *>() != nullptr;
        }));
        setBobStatus(UserStatus::Suspended);
        const auto response = waitForMessage<LoginResponse>(client);
        ASSERT_NE(response, nullptr);
        // The names are compared and not the values, so a failure prints readable text.
        EXPECT_EQ(response->status().name(), LoginResponseStatus(LoginResponseStatus::AccountIsNotActiveError).name());
        // The queue is emptied and its results are delivered before the next pass, which must
        // start with an idle pool to get the same timing.
        ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(60000)));
        QCoreApplication::processEvents();
        // Clears the failure this pass counted, so the second password is not met by a throttle
        // that remembers the first. Bob is then made active again for the same reason.
        throttle()->recordSuccess(QStringLiteral("bob"), QHostAddress::LocalHost);
        setBobStatus(UserStatus::Active);
    }
}

// Proves the drop by its timing: the warning has to appear while hashes queued ahead of the
// login's check are still unfinished.
TEST_F(HandshakeLoginLogoutTest, ALoginWhoseClientLeavesWhileItsCheckWaitsIsDroppedWithoutTheCheck)
{
    const int sessionsBefore = server()->userSessionPool()->userSessionCount();
    LogCapture log;
    const Client client = connectClient();
    // Keep the password pool busy, so that the login's check waits in its queue.
    QObject context;
    // Counts delivered results, and so tells how far the pool has got in its queue.
    int hashesDone = 0;
    constexpr int kHashes = 40;
    for (int i = 0; i < kHashes; ++i) {
        PasswordStore::makeStoredFormAsync(User::passwordHashFromPassword(QStringLiteral("busy")), &context,
                                           [&hashesDone](const QString &) { ++hashesDone; });
    }
    client.client->send(LoginRequest(++m_requestId, QStringLiteral("bob"), kBobPassword, ClientType(ClientType::Windows),
                                     QString(), false));
    // The request arrives and its check is queued behind the hashes: the routine that waits for it is there.
    ASSERT_TRUE(waitFor([&] {
        return server()->findChild<network_message_processor_impl::LoginViaLocalDatabaseRoutine *>() != nullptr;
    }));
    // Guards the test's premise. If 20 or more of the 40 hashes were done by now, the client would
    // leave too late to tell an early drop from one after the check.
    ASSERT_LT(hashesDone, kHashes / 2);
    client.client->abort();

    // Waits until the warning is logged or the time is up. Running out of time is not reported
    // here but by the count below, which would then be 0.
    QDeadlineTimer deadline(waitCeilingMs(15000));
    const QString dropped = QStringLiteral("is dropped: its connection closed during the password check");
    while (log.count(QtWarningMsg, dropped) == 0 && !deadline.hasExpired())
        processEventsOrSleep(5);
    EXPECT_EQ(log.count(QtWarningMsg, dropped), 1);
    // Dropped while the pool still works through the hashes queued before it, not after its own check.
    EXPECT_LT(hashesDone, kHashes);
    // Lets the pool get past the point where the login's check would have run. The events after it
    // deliver the remaining results, without which hashesDone would stay below 40.
    ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(60000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(hashesDone, kHashes);
    EXPECT_EQ(server()->userSessionPool()->userSessionCount(), sessionsBefore);
    // Neither a failure for the lock-out nor a second answer.
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("failed:")), 0);
    // Counted again now that the queue is empty: the late turn of the check must not log the drop
    // a second time.
    EXPECT_EQ(log.count(QtWarningMsg, dropped), 1);
}

// The name is unknown, so the flag has to be set on the refusal as well and not just on a
// successful answer. The mode is part of the configuration a server starts with, hence the
// restart.
TEST_F(HandshakeLoginLogoutTest, AFailedLoginOfACloudServerCarriesTheCloudFlag)
{
    ZureduDovadoConfig cloud = config();
    cloud.m_isCloudMode = true;
    restartServer(cloud);
    const auto response = login(connectClient(), QStringLiteral("dave"), kBobPassword);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status().value(), LoginResponseStatus::NoSuchUserError);
    EXPECT_TRUE(response->isCloudModeEnabled());
}

TEST_F(HandshakeLoginLogoutTest, RepeatedFailuresLockTheAccountOutForAGrowingTime)
{
    const Client client = connectClient();
    LogCapture log;
    // The failures lie one second apart on the throttle's clock. The last of them reaches the
    // limit and starts the lock-out, yet it is itself answered as an ordinary wrong password.
    for (int i = 0; i < LoginThrottle::kMaxFailures; ++i) {
        m_now += 1000;
        const auto response = login(client, QStringLiteral("bob"), QStringLiteral("guess %1").arg(i));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status().value(), LoginResponseStatus::InvalidPasswordError);
    }
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("locked out for 60 s")));
    // The word is part of each password tried, so one match would mean that a tried password was
    // logged.
    EXPECT_FALSE(log.contains(QStringLiteral("guess")));

    // Locked out: even the right password is refused, and no session is made.
    const int sessionsBefore = server()->userSessionPool()->userSessionCount();
    // The clock has not moved since the last failure, so the whole lock-out is still ahead. The
    // status is that of a wrong password, so it does not tell the client that this one was right.
    auto response = login(client, QStringLiteral("bob"), kBobPassword);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status().value(), LoginResponseStatus::InvalidPasswordError);
    EXPECT_EQ(server()->userSessionPool()->userSessionCount(), sessionsBefore);

    // Once it has passed, one more failure locks it out for twice as long.
    m_now += LoginThrottle::kFirstLockoutMsec;
    response = login(client, QStringLiteral("bob"), QStringLiteral("one more guess"));
    EXPECT_EQ(response->status().value(), LoginResponseStatus::InvalidPasswordError);
    // The first lock-out lasted 60 s, so the second lasts 120 s. Moving on by 119 s leaves one
    // second of it, and the right password is still refused.
    m_now += 2 * LoginThrottle::kFirstLockoutMsec - 1000;
    response = login(client, QStringLiteral("bob"), kBobPassword);
    EXPECT_EQ(response->status().value(), LoginResponseStatus::InvalidPasswordError);
    // None of the refusals has bound the connection, which is why it can still be used for the
    // login that succeeds.
    EXPECT_TRUE(client.connection->userSessionId().isEmpty());

    // Brings the total to exactly 120 s, at which the lock-out is over. The refused try one second
    // earlier has therefore not extended it.
    m_now += 1000;
    response = login(client, QStringLiteral("bob"), kBobPassword);
    EXPECT_EQ(response->status().value(), LoginResponseStatus::Success);
    EXPECT_EQ(throttle()->lockoutRemainingMsec(QStringLiteral("bob"), QHostAddress::LocalHost), 0);
}

// Even the same user with the right password is refused, because a connection keeps the session it
// was first bound to.
TEST_F(HandshakeLoginLogoutTest, ALoginOnABoundConnectionIsRefusedAndMakesNoSession)
{
    const LoggedInClient client = loggedInClient(m_bob);
    const int sessionsBefore = server()->userSessionPool()->userSessionCount();
    const auto response = login(client, QStringLiteral("bob"), kBobPassword);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status().value(), LoginResponseStatus::UnknownError);
    EXPECT_TRUE(response->userSessionId().isEmpty());
    // Gives a session made by mistake, or a change of the binding, a turn to show before the
    // counts are compared.
    processEvents();
    EXPECT_EQ(server()->userSessionPool()->userSessionCount(), sessionsBefore);
    EXPECT_EQ(client.connection->userSessionId(), client.session->userSessionId());
}

TEST_F(HandshakeLoginLogoutTest, APhoneWithADeviceTokenKeepsItsSession)
{
    struct Case
    {
        const char *name;
        ClientType::Value firstType;
        QString firstToken;
        ClientType::Value secondType;
        QString secondToken;
        bool isReused;
        // Its first session is ending (its user's password changed, say) when the device logs in again.
        bool isFirstEnding = false;
    };
    // A session is taken over only when client type and device token both match, the token is not
    // empty and the session is not ending. Each token belongs to one case, so a session left by an
    // earlier case cannot be picked up by a later one.
    const Case cases[] = {
        {"the same Android device", ClientType::Android, QStringLiteral("t1"), ClientType::Android,
         QStringLiteral("t1"), true},
        {"the same Android device, its session ending", ClientType::Android, QStringLiteral("t5"),
         ClientType::Android, QStringLiteral("t5"), false, true},
        {"another Android device", ClientType::Android, QStringLiteral("t2"), ClientType::Android,
         QStringLiteral("t3"), false},
        {"Android and iOS with one token", ClientType::Android, QStringLiteral("t4"), ClientType::iOS,
         QStringLiteral("t4"), false},
        {"no token", ClientType::iOS, QString(), ClientType::iOS, QString(), false},
        {"desktop", ClientType::Windows, QString(), ClientType::Windows, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Client first = connectClient();
        const auto firstResponse = login(first, QStringLiteral("bob"), kBobPassword, c.firstType, c.firstToken);
        ASSERT_NE(firstResponse, nullptr);
        // Kept to compare with the key sent after the second login; a reused session must not go
        // on with this one.
        const auto firstKey = waitForMessage<UdpCryptKeyChangedEvent>(first);
        ASSERT_NE(firstKey, nullptr);
        if (c.isFirstEnding)
            session(firstResponse->userSessionId())->markEnding();

        const Client second = connectClient();
        // Taken after the first login, so that session is included: a reuse adds 0 and a new
        // session adds 1. An ending session still counts, as marking it does not remove it.
        const int sessionsBefore = server()->userSessionPool()->userSessionCount();
        const auto secondResponse = login(second, QStringLiteral("bob"), kBobPassword, c.secondType, c.secondToken);
        ASSERT_NE(secondResponse, nullptr);
        EXPECT_EQ(secondResponse->status().value(), LoginResponseStatus::Success);
        EXPECT_EQ(secondResponse->userSessionId() == firstResponse->userSessionId(), c.isReused);
        EXPECT_EQ(server()->userSessionPool()->userSessionCount(), sessionsBefore + (c.isReused ? 0 : 1));
        if (c.isReused) {
            // The session's key comes at once, right behind the answer: a new one, as the new client counts its
            // datagrams from the start again.
            ASSERT_TRUE(waitForReceived(second, 2));
            // Position matters: the answer has to be first, because it tells the client which
            // session the key after it belongs to.
            const auto messages = received(second);
            EXPECT_NE(std::dynamic_pointer_cast<LoginResponse>(messages.at(0)), nullptr);
            const auto key = std::dynamic_pointer_cast<UdpCryptKeyChangedEvent>(messages.at(1));
            ASSERT_NE(key, nullptr);
            // The key sent must be the one the session now holds, or the client and the server
            // would use different keys.
            EXPECT_EQ(key->udpCryptKey(), session(firstResponse->userSessionId())->udpCryptKey());
            EXPECT_NE(key->udpCryptKey(), firstKey->udpCryptKey());
        }
    }
}

// The session is made and can be found by its id, but no TCP connection in the pool belongs to it.
// The client type of the request is carried over to the session.
TEST_F(HandshakeLoginLogoutTest, ALoginThroughTheWebApiIsAnsweredAndBindsNothing)
{
    const auto response = runWithoutConnection<LoginResponse>(m_processor->createPreLoginRequestHandler(
        LoginRequest(7, QStringLiteral("bob"), kBobPassword, ClientType(ClientType::Web), QString(), false)));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId(), 7u);
    EXPECT_EQ(response->status().value(), LoginResponseStatus::Success);
    UserSession *created = session(response->userSessionId());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->clientType().value(), ClientType::Web);
    EXPECT_EQ(server()->tcpConnectionPool()->firstByUserSessionId(response->userSessionId()), nullptr);
}

TEST_F(HandshakeLoginLogoutTest, WebLoginsCountTheirFailuresByTheCallersAddress)
{
    const QHostAddress guesser(QStringLiteral("192.0.2.8"));
    // Each try uses another name, so no account gathers more than one failure and the address's
    // own count is what reaches the limit.
    for (int i = 0; i < LoginThrottle::kMaxAddressFailures; ++i) {
        m_now += 1000;
        const auto response = webLogin(QStringLiteral("name%1").arg(i), QStringLiteral("guess"), guesser);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status().value(), LoginResponseStatus::NoSuchUserError);
    }
    // Fifty names from one address lock that address out, the right password of another account included; the
    // account itself logs in from anywhere else.
    LogCapture log;
    // Bob has no failure of his own, so this refusal can come only from the address.
    const auto refused = webLogin(QStringLiteral("bob"), kBobPassword, guesser);
    EXPECT_EQ(refused->status().value(), LoginResponseStatus::InvalidPasswordError);
    // Framed clients read a wrong password's status; the web API reads the pause and tells its caller to wait.
    EXPECT_TRUE(refused->error().isLoginsPaused());
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("The login of user \"bob\" from 192.0.2.8 through the web "
                                                          "API is refused without a password check")))
        << log.text().toStdString();
    // The clock has not moved since the refusal, so the first address is still locked out while
    // this login succeeds.
    const auto elsewhere = webLogin(QStringLiteral("bob"), kBobPassword, QHostAddress(QStringLiteral("192.0.2.9")));
    EXPECT_EQ(elsewhere->status().value(), LoginResponseStatus::Success);
}

TEST_F(HandshakeLoginLogoutTest, FailuresOfAnAccountFromElsewhereDelayItsLoginButNeverRefuseIt)
{
    // The settings are read, changed in one field and written back, so the other limits keep their
    // values. A delay of 1 ms shows in the log without slowing the test.
    LoginThrottle::Settings settings = throttle()->settings();
    settings.accountDelayMsec = 1;
    throttle()->setSettings(settings);
    // Someone fails bob's password from many addresses, each below its own lock-out.
    for (int i = 0; i < 3 * LoginThrottle::kMaxFailures; ++i) {
        m_now += 1000;
        // The division puts three failures on each address: i = 0 to 2 go to the first, 3 to 5 to
        // the second. The account thus gathers three times the per-address limit while no address
        // comes near its own. Recording them directly also saves a password check for each.
        throttle()->recordFailure(QStringLiteral("bob"), QHostAddress(QStringLiteral("203.0.113.%1").arg(i / 3)));
    }
    // Without a delay in force, the successful login below would prove nothing.
    ASSERT_GT(throttle()->accountDelayMsec(QStringLiteral("bob")), 0);

    LogCapture log;
    const Client client = connectClient();
    const auto response = login(client, QStringLiteral("bob"), kBobPassword);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status().value(), LoginResponseStatus::Success);
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("The login of user \"bob\" from 127.0.0.1 waits 1 ms")))
        << log.text().toStdString();
    // One success clears the failures counted against the account, wherever they came from.
    EXPECT_EQ(throttle()->accountDelayMsec(QStringLiteral("bob")), 0);
}

// Each of them counts as a wrong password does, an account that may not log in too: the pauses must not tell its
// right password from a wrong one.
TEST_F(HandshakeLoginLogoutTest, AWebLoginThatCannotSucceedStillSpendsAPasswordCheck)
{
    // With the threshold at one, a single counted failure already gives a delay above 0. That is
    // how the test sees below that the try was counted.
    LoginThrottle::Settings settings = throttle()->settings();
    settings.accountFailuresBeforeDelay = 1;
    settings.accountDelayMsec = 1;
    throttle()->setSettings(settings);
    const struct
    {
        const char *name;
        QString userName;
        QString password;
        LoginResponseStatus::Value status;
    } cases[] = {
        {"an unknown name", QStringLiteral("nobody"), kBobPassword, LoginResponseStatus::NoSuchUserError},
        {"a suspended account", QStringLiteral("carol"), kCarolPassword, LoginResponseStatus::AccountIsNotActiveError},
        {"an account without a usable password", QStringLiteral("dora"), QStringLiteral("anything"),
         LoginResponseStatus::InvalidPasswordError},
    };
    UserDao *dao = storage()->userDao();
    // Dora is active and exists, so her refusal can come only from a stored password that nothing
    // matches.
    dao->insertOrReplaceUser(User(dao->nextUserId(), QStringLiteral("dora"), PasswordStore::unusable(),
                                  UserStatus::Active, false, UserProperties(), 100, 200));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The pool is kept busy: an answer that waits for a check of its own comes only once the pool has started
        // everything queued before it, so at most a hash per pool thread (four) is still running then.
        QObject context;
        int hashesDone = 0;
        constexpr int kHashes = 8;
        for (int i = 0; i < kHashes; ++i) {
            PasswordStore::makeStoredFormAsync(User::passwordHashFromPassword(QStringLiteral("busy")), &context,
                                               [&hashesDone](const QString &) { ++hashesDone; });
        }
        m_now += 1000;
        const auto response = webLogin(c.userName, c.password, QHostAddress(QStringLiteral("192.0.2.20")));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status().value(), c.status);
        // At least 4 of the 8 hashes must be done when the answer comes. An answer given without a
        // check would not have waited for the queue and would find fewer of them finished.
        EXPECT_GE(hashesDone, kHashes - 4);
        EXPECT_GT(throttle()->accountDelayMsec(c.userName), 0) << "the try is not counted";
        // The callbacks refer to hashesDone and context, which end with this pass, so the
        // outstanding ones are brought in first.
        ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(60000)));
        QCoreApplication::processEvents();
        // Clears the failure just counted, so the next case starts without pauses left from this
        // one.
        throttle()->recordSuccess(c.userName, QHostAddress(QStringLiteral("192.0.2.20")));
    }
}

// A login whose turn writes (as a directory login writes its user) and then rolls back, after the login has been
// answered in it: the client is told of the storage failure, and the session the login made goes with the turn.
TEST_F(HandshakeLoginLogoutTest, ALoginWhoseTurnRollsBackKeepsNoSession)
{
    UserSessionPool *pool = server()->userSessionPool();
    int writes = 0;
    // Runs inside the login's own turn, at the moment the session is made. This is where the test
    // can add a write to that turn and arrange for its rollback.
    const QMetaObject::Connection onCreated =
        QObject::connect(pool, &UserSessionPool::userSessionCreated, pool, [&](UserSession *) {
            UserDao *dao = storage()->userDao();
            // Gives the turn a row to lose. The names are written1 for the framed pass and
            // written2 for the web pass.
            dao->insertOrReplaceUser(User(dao->nextUserId(), QStringLiteral("written%1").arg(++writes),
                                          PasswordStore::unusable(), UserStatus::Active, false, UserProperties(), 1, 1));
            EXPECT_TRUE(CommitGate::isHolding());
            // After the login's own handling of its outcome, which was connected first.
            auto *routine = server()->findChild<network_message_processor_impl::LoginViaLocalDatabaseRoutine *>();
            ASSERT_NE(routine, nullptr);
            // Qt calls directly connected slots in the order they were connected, so this rollback
            // comes after the login has composed its successful answer.
            QObject::connect(routine, &network_message_processor_impl::LoginViaLocalDatabaseRoutine::done, routine,
                             [] { CommitGate::rollBack(); });
        });
    for (const bool isFramed : {true, false}) {
        SCOPED_TRACE(isFramed ? "framed" : "web");
        const int sessionsBefore = pool->userSessionCount();
        if (isFramed) {
            const Client client = connectClient();
            const auto response = login(client, QStringLiteral("bob"), kBobPassword);
            ASSERT_NE(response, nullptr);
            // The success was composed before the rollback, so it must not have been sent at that
            // point: the client may learn the outcome only once the turn's fate is known.
            EXPECT_NE(response->status().value(), LoginResponseStatus::Success);
            EXPECT_TRUE(response->userSessionId().isEmpty());
            processEvents();
            EXPECT_TRUE(client.connection->userSessionId().isEmpty());
        } else {
            ASSERT_NE(webLogin(QStringLiteral("bob"), kBobPassword, QHostAddress(QStringLiteral("192.0.2.30"))),
                      nullptr);
            processEvents();
        }
        EXPECT_EQ(pool->userSessionCount(), sessionsBefore);
        // Stricter than the count above: with every session of bob's rolled back, none may be left
        // under his id.
        EXPECT_TRUE(pool->allByUserId(m_bob).isEmpty());
    }
    // The lambda holds references to locals of this test, while the pool lives on in the fixture.
    // A session made after the test's end would otherwise reach them.
    QObject::disconnect(onCreated);
    // One write per pass shows that the hook ran both times, so neither pass succeeded merely
    // because nothing was rolled back.
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(storage()->userDao()->selectUserByUserName(QStringLiteral("written1")).isNull());
}

// Connection initialisation

TEST_F(HandshakeLoginLogoutTest, ASecondConnectionJoinsALiveSession)
{
    const LoggedInClient first = loggedInClient(m_bob);
    const Client second = connectClient();
    const auto response =
        call<InitConnectionResponse>(second, InitConnectionRequest(11, first.session->userSessionId()));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status().value(), InitConnectionResponse::Status::Success);
    EXPECT_EQ(second.connection->userSessionId(), first.session->userSessionId());
    // The joined connection is added to the first one and does not replace it, so the session now
    // has two.
    EXPECT_EQ(server()->tcpConnectionPool()->allByUserSessionId(first.session->userSessionId()).size(), 2);
}

TEST_F(HandshakeLoginLogoutTest, AConnectionInitialisationThatCannotBindIsRefused)
{
    const LoggedInClient bound = loggedInClient(m_bob);
    // The same user on purpose: belonging to one user is not enough to move a connection from one
    // live session to another.
    const LoggedInClient other = loggedInClient(m_bob);
    struct Case
    {
        const char *name;
        Client client;
        QByteArray userSessionId;
        InitConnectionResponse::Status::Value status;
    };
    // The clients are copied into the table, which keeps the two new connections open until their
    // case is run. The last two rows share one bound connection, so the first refusal must leave
    // it usable for the second.
    const Case cases[] = {
        {"an empty id", connectClient(), QByteArray(), InitConnectionResponse::Status::UserSessionNotFoundError},
        {"an unknown id", connectClient(), UserSession::generateUserSessionId(),
         InitConnectionResponse::Status::UserSessionNotFoundError},
        {"a connection bound to another live session", bound, other.session->userSessionId(),
         InitConnectionResponse::Status::UnknownError},
        {"a connection bound to this session", bound, bound.session->userSessionId(),
         InitConnectionResponse::Status::UnknownError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empty for the first two rows and the bound session's id for the others; in each case a
        // refusal must leave it as it was.
        const QByteArray boundBefore = c.client.connection->userSessionId();
        const auto response = call<InitConnectionResponse>(c.client, InitConnectionRequest(++m_requestId,
                                                                                           c.userSessionId));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status().value(), c.status);
        EXPECT_EQ(c.client.connection->userSessionId(), boundBefore);
    }
}

// Logout

// The end of a session ends its connections (the connection is the session's); the answer still arrives first.
TEST_F(HandshakeLoginLogoutTest, ALogoutEndsTheSessionAndItsConnectionAfterTheAnswer)
{
    const Client client = connectClient();
    const auto loggedIn = login(client, QStringLiteral("bob"), kBobPassword);
    ASSERT_NE(loggedIn, nullptr);
    ASSERT_EQ(loggedIn->status().value(), LoginResponseStatus::Success);
    // A QPointer turns null when the session object is deleted, so the test can wait for the
    // deletion without touching a dead object.
    const QPointer<UserSession> loggedInSession = session(loggedIn->userSessionId());

    // call() returns with the answer in hand, so it must have arrived before the disconnect that
    // is waited for below.
    const auto response = call<LogoutResponse>(client, LogoutRequest(21));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error(), ResponseError());
    EXPECT_TRUE(waitFor([&] { return loggedInSession.isNull(); }));
    EXPECT_TRUE(client.client->waitForDisconnected());

    // Once more, for the web API: nothing is left to end, and that is no error.
    const auto again = runWithoutConnection<LogoutResponse>(m_processor->createLoggedInRequestHandler(
        LogoutRequest(22), m_bob, loggedIn->userSessionId()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->error(), ResponseError());
}

// A web logout, and the end of one's session asked for from another client, are answered once the session's stored
// snapshot is gone: a stop that comes before the session itself goes (on a later turn) does not bring it back at the
// next start. Bob has two web sessions; the first is ended, the second stays.
TEST_F(HandshakeLoginLogoutTest, AnEndedWebSessionStaysEndedWhenTheServerStopsBeforeItGoes)
{
    using EndSession = std::function<ResponseError(const QByteArray &ended, const QByteArray &other)>;
    // Each case gets both ids and returns the error of its answer. The first logs the session out
    // under its own id; the second acts as the other session and names the one to end by the hash
    // of its id.
    const QList<std::pair<const char *, EndSession>> cases = {
        {"logout",
         [this](const QByteArray &ended, const QByteArray &) {
             const auto response = runWithoutConnection<LogoutResponse>(
                 m_processor->createLoggedInRequestHandler(LogoutRequest(++m_requestId), m_bob, ended));
             // A missing answer becomes an error text, so the comparison with an empty error fails
             // with a message and not with a crash.
             return response ? response->error() : ResponseError(QStringLiteral("no answer"));
         }},
        {"ended from another client",
         [this](const QByteArray &ended, const QByteArray &other) {
             const auto response =
                 runWithoutConnection<DeleteUserSessionResponse>(m_processor->createLoggedInRequestHandler(
                     DeleteUserSessionRequest(++m_requestId, session(ended)->userSessionIdHash()), m_bob, other));
             return response ? response->error() : ResponseError(QStringLiteral("no answer"));
         }},
    };
    for (const auto &[name, end] : cases) {
        SCOPED_TRACE(name);
        const auto ended = webLogin(QStringLiteral("bob"), kBobPassword, QHostAddress::LocalHost);
        ASSERT_NE(ended, nullptr);
        ASSERT_EQ(ended->status().value(), LoginResponseStatus::Success);
        const auto stays = webLogin(QStringLiteral("bob"), kBobPassword, QHostAddress::LocalHost);
        ASSERT_NE(stays, nullptr);
        finishTurn();

        // No events are processed between this answer and the stop. The session object may still
        // be there, so what the next start finds depends on what had been stored by the time of
        // the answer.
        EXPECT_EQ(end(ended->userSessionId(), stays->userSessionId()), ResponseError());
        // Copied before the stop, so that the new server starts with the configuration of the old
        // one.
        const ZureduDovadoConfig restartConfig = config();
        stopServer();

        restartServer(restartConfig);
        processEvents();
        // Both sessions were made in the same way, so the one that stays shows that sessions do
        // survive a restart and that the other is missing because it was ended.
        EXPECT_EQ(session(ended->userSessionId()), nullptr);
        EXPECT_NE(session(stays->userSessionId()), nullptr);
    }
}

// Web API tokens

TEST_F(HandshakeLoginLogoutTest, ARenewedTokenReplacesTheUsersPreviousOne)
{
    const qint64 inAnHour = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    // Bob is the one who asks in each call, with no session id; just the user the token is for and
    // its end differ.
    auto renew = [this](qint64 targetUserId, qint64 expireUtcMillis) {
        return runWithoutConnection<RenewWebApiAccessTokenResponse>(m_processor->createLoggedInRequestHandler(
            RenewWebApiAccessTokenRequest(++m_requestId, targetUserId, expireUtcMillis), m_bob, QByteArray()));
    };
    const auto first = renew(m_bob, inAnHour);
    const auto second = renew(m_bob, inAnHour);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->webApiAccessToken().size(), 16);
    ASSERT_EQ(second->webApiAccessToken().size(), 16);
    EXPECT_NE(first->webApiAccessToken(), second->webApiAccessToken());
    // Tokens are looked up by their SHA-1 hash, so the raw token from the answer has to be hashed
    // before it can be found.
    auto sha1 = [](const QByteArray &token) { return QCryptographicHash::hash(token, QCryptographicHash::Sha1); };
    // A copy of the state after two renewals. The refused requests below are compared with it byte
    // by byte to show that they changed nothing.
    const WebApiAccessTokens tokens = engine()->serverPropertyEngine()->webApiAccessTokens();
    EXPECT_EQ(tokens.userIdByAccessToken(sha1(second->webApiAccessToken())), m_bob);
    // Each user has one place in the map, so the second renewal has pushed the first token out,
    // and a lookup of it gives -1.
    EXPECT_EQ(tokens.userIdByAccessToken(sha1(first->webApiAccessToken())), -1);
    // The end asked for is kept with the token.
    EXPECT_EQ(tokens.userIdToTokenMap().value(m_bob).reservedValue(), inAnHour);

    {
        // Each capture lives in its own block, so the messages of one request do not mix with
        // those of the next.
        LogCapture log(QtCriticalMsg);
        const auto unknown = renew(9999, inAnHour);
        ASSERT_NE(unknown, nullptr);
        EXPECT_TRUE(unknown->webApiAccessToken().isEmpty());
        EXPECT_EQ(log.single(), QStringLiteral("User not found by userId=9999."));
    }
    EXPECT_EQ(engine()->serverPropertyEngine()->webApiAccessTokens().toByteArray(), tokens.toByteArray());

    // An end that has already come gets no token, and the user's token stays.
    {
        LogCapture log(QtWarningMsg);
        // One millisecond in the past is enough: by the time the request is handled, that end has
        // come for certain.
        const auto past = renew(m_bob, QDateTime::currentMSecsSinceEpoch() - 1);
        ASSERT_NE(past, nullptr);
        EXPECT_TRUE(past->webApiAccessToken().isEmpty());
        EXPECT_EQ(engine()->serverPropertyEngine()->webApiAccessTokens().toByteArray(), tokens.toByteArray());
    }

    // No end asked for (zero or less, as clients that never asked for one send) gets a token without an end.
    for (const qint64 noEnd : {qint64(0), qint64(-1)}) {
        SCOPED_TRACE(noEnd);
        const auto endless = renew(m_bob, noEnd);
        ASSERT_NE(endless, nullptr);
        EXPECT_EQ(endless->webApiAccessToken().size(), 16);
        const WebApiAccessToken stored =
            engine()->serverPropertyEngine()->webApiAccessTokens().userIdToTokenMap().value(m_bob);
        // Both 0 and -1 are stored as -1, so there is a single mark for a token without an end. As
        // a plain time it would lie far in the past, which is why the next line checks that it
        // does not count as expired.
        EXPECT_EQ(stored.reservedValue(), -1);
        EXPECT_FALSE(stored.isExpiredAt(QDateTime::currentMSecsSinceEpoch()));
    }
}

} // namespace
