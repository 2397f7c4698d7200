// End to end: credentials end with what made them. A directory user's sessions and web API token end once the
// synchronisation learns that the directory changed her password, and only then: her next login's session and token
// outlive later runs and a restart. A web API token that an administrator renewed for another user ends when that
// administrator may no longer renew it (demoted, suspended, deleted), from the change's answer on, while the tokens
// users renewed for themselves and those of other administrators stay.
#include "e2e_fixture.h"
#include "e2e_web_doors.h"
#include "own_server.h"

#include "directory_server_options.h"
#include "ldap_client.h"
#include "renew_web_api_access_token_request.h"
#include "renew_web_api_access_token_response.h"
#include "set_directory_server_options_request.h"
#include "set_user_admin_role_request.h"
#include "set_user_status_request.h"
#include "slapd_server.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"
#include "test_timing.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>
#include <iostream>

using namespace client_server_protocol;
using namespace e2e_endings;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_credential_endings {

const QString kRunDone = QStringLiteral("Directory Server synchronisation done");

// Replaces the entry's password as the directory's administrator would; false when the directory refused it.
bool setDirectoryPassword(const SlapdServer &slapd, const QString &uid, const QString &password)
{
    const std::unique_ptr<LdapClient> admin(LdapClient::create(nullptr));
    admin->connect(QStringLiteral("127.0.0.1"), slapd.port(), false);
    if (!waitUntil([&] { return admin->state() == LdapClient::Connected; }))
        return false;
    admin->bind(QString::fromLatin1(SlapdServer::AdminDn), QString::fromLatin1(SlapdServer::AdminPassword));
    if (!waitUntil([&] { return admin->state() == LdapClient::Bound; }))
        return false;
    LdapOperationResult *change =
        admin->modify(QStringLiteral("uid=%1,ou=people,dc=test").arg(uid),
                      {LdapModifyOption(2, LdapAttribute(QStringLiteral("userPassword"), {password.toUtf8()}))});
    return waitUntil([change] { return change->state() == LdapOperationResult::Finished; })
        && change->result().code() == LdapResultCode::Success;
}

// A token for the target user renewed by the client's user: the token, or empty.
QByteArray renewTokenFor(E2eClient &client, qint64 targetUserId)
{
    const qint64 inAnHour = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    const auto renewed = client.call<RenewWebApiAccessTokenResponse>(
        RenewWebApiAccessTokenRequest(client.nextRequestId(), targetUserId, inAnHour));
    return renewed ? renewed->webApiAccessToken() : QByteArray();
}

std::unique_ptr<E2eClient> loggedIn(quint16 port, const QString &userName, const QString &password,
                                    LoginResponseStatus *status = nullptr)
{
    auto client = std::make_unique<E2eClient>(port);
    EXPECT_TRUE(client->waitForEncrypted() && client->handshake());
    const LoginResponseStatus answered = client->login(userName, password).status();
    if (status)
        *status = answered;
    else
        EXPECT_EQ(answered.value(), LoginResponseStatus::Success) << userName.toStdString();
    return client;
}

// A directory and a server of its own, with the administrator logged in.
class E2eDirectoryCredentialEndingsTest : public ::testing::Test
{
protected:
    // The directory of one person, and the server pointed at it by a first run.
    void start(const QString &uid, const QString &password)
    {
        ASSERT_TRUE(m_slapd.start(SlapdServer::ldif(SlapdServer::person(uid, uid, password))));
        ASSERT_TRUE(m_own.start()) << m_own.output().toStdString();
        m_admin = m_own.loginAsAdmin();
        ASSERT_TRUE(runNow()) << m_own.output().toStdString();
    }
    // Points the server at the directory through the administrator's client, which starts a run at once (every
    // new setting does; the interval itself is never reached), and waits for the run's end; false when none ended.
    bool runNow()
    {
        const qint64 done = m_own.output().count(kRunDone);
        const DirectoryServerOptions options(true, HostPort(QStringLiteral("127.0.0.1"), m_slapd.port()), false,
                                             QString::fromLatin1(SlapdServer::ServiceDn),
                                             QString::fromLatin1(SlapdServer::ServicePassword),
                                             QString::fromLatin1(SlapdServer::PeopleDn), QStringLiteral("uid"), true,
                                             ++m_interval, DirectoryFieldMapping::defaultMapping());
        const auto set = m_admin->call<SetDirectoryServerOptionsResponse>(
            SetDirectoryServerOptionsRequest(m_admin->nextRequestId(), options, true));
        EXPECT_TRUE(set && set->error().errorCode() == 0);
        return E2eClient::waitFor([&] { return m_own.output().count(kRunDone) > done; });
    }

    SlapdServer m_slapd;
    OwnServer m_own;
    std::unique_ptr<E2eClient> m_admin;
    qint64 m_interval = 3600000;
};

TEST_F(E2eDirectoryCredentialEndingsTest, ADirectoryPasswordChangeEndsTheSessionsAndTokenOfTheOldOneOnce)
{
    start(QStringLiteral("dora"), QStringLiteral("doras-First1"));
    if (HasFatalFailure())
        return;
    OwnServer &own = m_own;
    const auto status = [&](const QStringList &credentials) {
        return httpStatus(credentials + QStringList{serverUrl(own.port(), QStringLiteral("/api/v1/status"))});
    };
    const auto framed = loggedIn(own.port(), QStringLiteral("dora"), QStringLiteral("doras-First1"));
    const QString cookie = webLogin(own.port(), QStringLiteral("dora"), QStringLiteral("doras-First1"));
    ASSERT_FALSE(cookie.isEmpty());
    const QByteArray token = renewTokenFor(*framed, framed->userId());
    ASSERT_EQ(token.size(), 16);
    ASSERT_EQ(status(bearer(token)), 200);
    ASSERT_EQ(status(cookieOf(own.port(), cookie)), 200);
    // A run that finds the entry as it was ends nothing.
    ASSERT_TRUE(runNow());
    EXPECT_EQ(status(bearer(token)), 200);

    ASSERT_TRUE(setDirectoryPassword(m_slapd, QStringLiteral("dora"), QStringLiteral("doras-Second2")));
    const bool learnt = runNow();
    QElapsedTimer sinceRun;
    sinceRun.start();
    const bool closed = E2eClient::waitFor([&] { return !framed->isConnected(); });
    const int byCookie = status(cookieOf(own.port(), cookie));
    const int byToken = status(bearer(token));
    LoginResponseStatus oldPassword;
    loggedIn(own.port(), QStringLiteral("dora"), QStringLiteral("doras-First1"), &oldPassword);
    std::cout << "[ figures ] after the run that followed the directory's new password (run ended: " << learnt
              << "): framed connection " << (closed ? "closed" : "still open") << " within " << sinceRun.elapsed()
              << " ms; cookie " << byCookie << "; token " << byToken << "; old password "
              << oldPassword.name().toStdString() << std::endl;
    EXPECT_TRUE(closed);
    EXPECT_EQ(byCookie, 401);
    EXPECT_EQ(byToken, 401);
    EXPECT_NE(oldPassword.value(), LoginResponseStatus::Success);

    // The new password opens a session and a token that later runs and a restart leave alone.
    const auto again = loggedIn(own.port(), QStringLiteral("dora"), QStringLiteral("doras-Second2"));
    const QByteArray newToken = renewTokenFor(*again, again->userId());
    ASSERT_EQ(newToken.size(), 16);
    ASSERT_TRUE(runNow());
    EXPECT_TRUE(
        again->call<TcpPingResponse>(TcpPingRequest(again->nextRequestId(), QDateTime::currentMSecsSinceEpoch(), -1))
        != nullptr);
    EXPECT_TRUE(again->isConnected());
    EXPECT_EQ(status(bearer(newToken)), 200);
    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    // The start's own run.
    ASSERT_TRUE(E2eClient::waitFor([&] { return own.output().count(kRunDone) > 0; })) << own.output().toStdString();
    EXPECT_EQ(status(bearer(newToken)), 200);
    EXPECT_EQ(status(bearer(token)), 401);
}

// A login with the new password may learn of it before any run does: the login ends the sessions and token of the
// old password, in its own turn, and keeps its own session; the run after it finds nothing new.
TEST_F(E2eDirectoryCredentialEndingsTest, ALoginThatLearnsOfTheNewPasswordFirstEndsTheOldSessionsAndKeepsItsOwn)
{
    start(QStringLiteral("eli"), QStringLiteral("elis-First1"));
    if (HasFatalFailure())
        return;
    OwnServer &own = m_own;
    const auto status = [&](const QByteArray &token) {
        return httpStatus(bearer(token) + QStringList{serverUrl(own.port(), QStringLiteral("/api/v1/status"))});
    };
    const auto old = loggedIn(own.port(), QStringLiteral("eli"), QStringLiteral("elis-First1"));
    const QByteArray oldToken = renewTokenFor(*old, old->userId());
    ASSERT_EQ(status(oldToken), 200);

    ASSERT_TRUE(setDirectoryPassword(m_slapd, QStringLiteral("eli"), QStringLiteral("elis-Second2")));
    const auto fresh = loggedIn(own.port(), QStringLiteral("eli"), QStringLiteral("elis-Second2"));
    const bool oldClosed = E2eClient::waitFor([&] { return !old->isConnected(); });
    const int oldTokenStatus = status(oldToken);
    const QByteArray freshToken = renewTokenFor(*fresh, fresh->userId());
    const bool learnt = runNow();
    const bool freshServed =
        fresh->call<TcpPingResponse>(TcpPingRequest(fresh->nextRequestId(), QDateTime::currentMSecsSinceEpoch(), -1))
        != nullptr;
    std::cout << "[ figures ] a login with the directory's new password before any run: the old session "
              << (oldClosed ? "closed" : "still open") << ", its token " << oldTokenStatus
              << "; after the next run (ended: " << learnt << ") the login's session "
              << (freshServed && fresh->isConnected() ? "served" : "gone") << ", its token " << status(freshToken)
              << std::endl;
    EXPECT_TRUE(oldClosed);
    EXPECT_EQ(oldTokenStatus, 401);
    EXPECT_TRUE(learnt);
    EXPECT_TRUE(freshServed);
    EXPECT_TRUE(fresh->isConnected());
    EXPECT_EQ(status(freshToken), 200);
}

// A server of its own, with the administrator logged in.
class E2eCredentialEndingsTest : public E2eTeamFixture
{ };

TEST_F(E2eCredentialEndingsTest, ATokenRenewedForAnotherUserEndsWhenItsMinterMayNoLongerRenewIt)
{
    const QString password = QStringLiteral("minted-Pass1");
    const struct {
        const char *label;
        std::function<std::unique_ptr<Request>(E2eClient &admin, qint64 userId)> change;
        // What the minter's own token answers after the change: a suspended or deleted user's token ends with him,
        // a demoted one's stays, as a token renewed for oneself owes nothing to the right to renew for others.
        int ownTokenStatus;
    } cases[] = {
        {"demoted",
         [](E2eClient &admin, qint64 userId) {
             return std::make_unique<SetUserAdminRoleRequest>(admin.nextRequestId(), userId, false);
         },
         200},
        {"suspended",
         [](E2eClient &admin, qint64 userId) {
             return std::make_unique<SetUserStatusRequest>(admin.nextRequestId(), userId,
                                                           UserStatus(UserStatus::Suspended));
         },
         401},
        {"deleted",
         [](E2eClient &admin, qint64 userId) {
             return std::make_unique<SetUserStatusRequest>(admin.nextRequestId(), userId,
                                                           UserStatus(UserStatus::DeletionInProgress));
         },
         401},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ++row;
        const QString minterName = QStringLiteral("minter%1").arg(row);
        const qint64 minterId = createUser(*m_admin, minterName, password);
        const qint64 targetId = createUser(*m_admin, QStringLiteral("target%1").arg(row), password);
        const QString keeperName = QStringLiteral("keeper%1").arg(row);
        const qint64 keeperId = createUser(*m_admin, keeperName, password);
        const qint64 otherId = createUser(*m_admin, QStringLiteral("other%1").arg(row), password);
        ASSERT_GT(minterId, 0);
        ASSERT_GT(targetId, 0);
        ASSERT_GT(keeperId, 0);
        ASSERT_GT(otherId, 0);
        ASSERT_EQ(m_admin->refusalOf(SetUserAdminRoleRequest(m_admin->nextRequestId(), minterId, true)), QString());

        const auto minter = loggedIn(port(), minterName, password);
        const QByteArray minted = renewTokenFor(*minter, targetId);
        const QByteArray own = renewTokenFor(*minter, minterId);
        // The keeper's token was renewed by the minter first, then by herself.
        ASSERT_EQ(renewTokenFor(*minter, keeperId).size(), 16);
        const auto keeper = loggedIn(port(), keeperName, password);
        const QByteArray keepersOwn = renewTokenFor(*keeper, keeperId);
        const QByteArray byAnotherAdministrator = renewTokenFor(*m_admin, otherId);
        const auto status = [&](const QByteArray &token) {
            return httpStatus(bearer(token) + QStringList{serverUrl(port(), QStringLiteral("/api/v1/status"))});
        };
        for (const QByteArray &token : {minted, own, keepersOwn, byAnotherAdministrator})
            ASSERT_EQ(status(token), 200);

        const std::unique_ptr<Request> change = c.change(*m_admin, minterId);
        ASSERT_EQ(m_admin->refusalOf(*change), QString());
        const int mintedStatus = status(minted);
        std::cout << "[ figures ] minter " << c.label << ": the token renewed for another user answers " << mintedStatus
                  << "; the minter's own " << status(own) << "; the one its user renewed again " << status(keepersOwn)
                  << "; another administrator's " << status(byAnotherAdministrator) << std::endl;
        EXPECT_EQ(mintedStatus, 401);
        EXPECT_EQ(status(own), c.ownTokenStatus);
        EXPECT_EQ(status(keepersOwn), 200);
        EXPECT_EQ(status(byAnotherAdministrator), 200);
    }
}

} // namespace e2e_credential_endings
