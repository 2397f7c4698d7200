// End to end: a client shakes hands, logs in, keeps several sessions of one user apart, continues a session on a
// new connection and logs out, against the running server program.
#include "e2e_fixture.h"

#include "handshake_request.h"
#include "handshake_response.h"
#include "init_connection_request.h"
#include "init_connection_response.h"
#include "logout_request.h"
#include "presence_statuses_request.h"
#include "presence_statuses_response.h"
#include "user_session_created_event.h"
#include "user_session_deleted_event.h"
#include "user_session_id_hash.h"
#include "user_session_infos_request.h"
#include "user_session_infos_response.h"

#include <QCryptographicHash>
#include <QFileInfo>

using namespace client_server_protocol;

namespace {

// Adds two questions to the fixture, both asked through a connected client: how many sessions its
// user has, and whether the server has refused a request for want of a login. The tests ask them
// before and after a login or logout to see its effect.
class E2eLoginTest : public E2eFixture
{
protected:
    // The number of sessions of the client's user, as the client is told.
    static qsizetype sessionCount(E2eClient &client)
    {
        // The count is taken from a fresh answer each time. No answer gives -1, which can't be
        // mistaken for a user without sessions.
        const auto infos =
            client.call<UserSessionInfosResponse>(UserSessionInfosRequest(client.nextRequestId(), client.userId()));
        return infos ? infos->userSessionInfos().size() : -1;
    }

    // Until the server asks the client to log in first; false at once when the connection closed.
    static bool askedToLogIn(E2eClient &client)
    {
        // Goes through every error received so far on each call. Just the start of the text is
        // compared, because the refused action follows the colon.
        const auto asked = [&] {
            for (const QString &explanation : client.serverErrors()) {
                if (explanation.startsWith(QStringLiteral("You need to login first to perform this action: ")))
                    return true;
            }
            return false;
        };
        // Waiting for the close as well spares the full waiting time when the server drops the
        // connection.
        E2eClient::waitFor([&] { return asked() || !client.isConnected(); });
        // Asked once more because the wait may have ended by a close or by running out of time; a
        // refusal that arrived before the close still counts.
        return asked();
    }
};

TEST_F(E2eLoginTest, TheHandshakeAcceptsOnlyTheServersVersion)
{
    // Made from the port alone, so that the test sends the handshake itself and chooses the
    // version in it.
    E2eClient client(port());
    ASSERT_TRUE(client.waitForEncrypted());
    const auto accepted = client.call<HandshakeResponse>(
        HandshakeRequest(client.nextRequestId(), 21, HostPort(), NetworkMessageType::allTypes().values()));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->error().errorCode(), 0);
    // Lowest and highest are both 21, so the 20 sent further down lies just below the accepted
    // range.
    EXPECT_EQ(accepted->minProtocolVersionSupportedByServer(), 21);
    EXPECT_EQ(accepted->maxProtocolVersionSupportedByServer(), 21);
    EXPECT_FALSE(accepted->serverId().isEmpty());
    EXPECT_TRUE(accepted->networkMessageTypesSupportedByServer().contains(NetworkMessageType::LoginRequest));

    E2eClient old(port());
    ASSERT_TRUE(old.waitForEncrypted());
    const auto refused =
        old.call<HandshakeResponse>(HandshakeRequest(old.nextRequestId(), 20, HostPort(), QList<NetworkMessageType>()));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error().errorText(),
              QStringLiteral("Unsupported protocol version provided by client: 20; while server expects protocol "
                             "version from 21 to 21"));
    // After its answer the server lets the connection go.
    EXPECT_TRUE(old.waitForDisconnected());
}

TEST_F(E2eLoginTest, AFirstStartGivesEachAccountItsOwnRandomPassword)
{
    // The mask keeps the group and other bits, and none may be left: mode 0600 passes, while 0640
    // would leave ReadGroup and fail. The owner's bits are not looked at.
    const QFileInfo file(adminPasswordFilePath());
    EXPECT_EQ(file.permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                     | QFile::ExeOther),
              QFile::Permissions());
    const QStringList passwords = {password(QStringLiteral("admin")), password(QStringLiteral("bob")),
                                   password(QStringLiteral("alice"))};
    for (const QString &secret : passwords) {
        EXPECT_GE(secret.size(), 16);
        // A count of 1 means that the list holds the password just at its own place; two accounts
        // sharing one would give 2.
        EXPECT_EQ(passwords.count(secret), 1);
        // The log says where the password is, never what it is.
        EXPECT_FALSE(server().output().contains(secret));
    }
}

TEST_F(E2eLoginTest, LoginAnswersEachOutcome)
{
    const QString adminPassword = password(QStringLiteral("admin"));
    // toHex() writes lower-case digits, so the last case logs in with 40 characters in that form.
    const QString sha1Hex =
        QString::fromLatin1(QCryptographicHash::hash(adminPassword.toUtf8(), QCryptographicHash::Sha1).toHex());
    // The two refusals of a name carry admin's real password, so the name alone can be the cause.
    // The wrong password is the real one with an x added.
    const struct {
        const char *label;
        QString userName;
        QString password;
        LoginResponseStatus status;
    } cases[] = {
        {"unknown user", QStringLiteral("nobody"), adminPassword, LoginResponseStatus::NoSuchUserError},
        {"user names are case-sensitive", QStringLiteral("Admin"), adminPassword, LoginResponseStatus::NoSuchUserError},
        {"wrong password", QStringLiteral("admin"), adminPassword + QLatin1Char('x'),
         LoginResponseStatus::InvalidPasswordError},
        {"the password", QStringLiteral("admin"), adminPassword, LoginResponseStatus::Success},
        {"the SHA-1 hex of the password", QStringLiteral("admin"), sha1Hex, LoginResponseStatus::Success},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a new connection: a successful login binds its connection to a session,
        // and a further login there is refused.
        const auto client = connectClient();
        const LoginResponse response = client->login(c.userName, c.password);
        EXPECT_EQ(response.status(), c.status) << response.toString().toStdString();
        if (c.status == LoginResponseStatus::Success) {
            EXPECT_EQ(response.userSessionId().size(), 32);
            EXPECT_GT(response.userId(), 0);
            // Logged in: a request of a logged-in user is answered.
            EXPECT_TRUE(client->roundTrip());
        } else {
            // A refused login must give away neither a session id nor a user id, so both fields
            // hold their "none" values, empty and -1.
            EXPECT_TRUE(response.userSessionId().isEmpty());
            EXPECT_EQ(response.userId(), -1);
            // Not logged in: the same request is refused.
            client->send(PresenceStatusesRequest(client->nextRequestId(), FlatSet<qint64>{1}));
            // The refusal is looked for among the server's errors, not as a
            // PresenceStatusesResponse, which is why the request went out with send() and not
            // call().
            EXPECT_TRUE(askedToLogIn(*client));
        }
    }
}

TEST_F(E2eLoginTest, SessionsOfOneUserAreToldOfEachOther)
{
    const auto first = loginAs(QStringLiteral("bob"));
    // Sessions that earlier tests of the suite left to bob (a phone's stays without its connection) count too.
    const qsizetype withFirst = sessionCount(*first);
    const auto second = loginAs(QStringLiteral("bob"));
    // Stops the test if the ids are equal, since everything below tells the two sessions apart by
    // id.
    ASSERT_NE(first->userSessionId(), second->userSessionId());
    EXPECT_EQ(first->userId(), second->userId());

    // The events name a session by the hash of its id, so the hash is worked out here to recognise
    // the second session in them.
    const QByteArray secondHash = calculateUserSessionIdHash(second->userSessionId());
    EXPECT_TRUE(first->waitForEvent<UserSessionCreatedEvent>([&](const UserSessionCreatedEvent &event) {
        return event.userSessionInfo().userSessionIdHash() == secondHash;
    }));
    // Compared with the count taken earlier, not with a fixed 2: had bob 3 sessions with the first
    // login, 4 are expected now.
    EXPECT_EQ(sessionCount(*first), withFirst + 1);

    SCOPED_TRACE("a login on a connection bound to a live session is refused and creates no session");
    const LoginResponse again = second->login(QStringLiteral("bob"), password(QStringLiteral("bob")));
    EXPECT_NE(again.status(), LoginResponseStatus::Success);
    // The status alone would not show a session created by mistake, so the first client counts
    // again.
    EXPECT_EQ(sessionCount(*first), withFirst + 1);

    SCOPED_TRACE(
        "a logout ends only its own session and its connection after the answer; the other session hears of it");
    const auto logout = second->call<LogoutResponse>(LogoutRequest(second->nextRequestId()));
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->error().errorCode(), 0);
    // Matching the hash keeps the deletion of some other session of bob from passing for this one.
    EXPECT_TRUE(first->waitForEvent<UserSessionDeletedEvent>(
        [&](const UserSessionDeletedEvent &event) { return event.userSessionIdHash() == secondHash; }));
    EXPECT_TRUE(second->waitForDisconnected());
    // Back to the count before the second login, so the first session has outlived the logout.
    EXPECT_EQ(sessionCount(*first), withFirst);
}

TEST_F(E2eLoginTest, APhoneKeepsItsSessionOnlyByADeviceToken)
{
    // The rows use different tokens, so a session kept from one row can't be continued by a login
    // of the next.
    const struct {
        const char *label;
        ClientType clientType;
        QString firstToken;
        QString secondToken;
        bool sameSession;
    } cases[] = {
        {"an Android phone with its token", ClientType::Android, QStringLiteral("token-1"), QStringLiteral("token-1"),
         true},
        {"an Android phone with another token", ClientType::Android, QStringLiteral("token-2"),
         QStringLiteral("token-3"), false},
        {"an Android phone without a token", ClientType::Android, QString(), QString(), false},
        {"a desktop client", ClientType::Windows, QStringLiteral("token-4"), QStringLiteral("token-4"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Both clients live until the end of the round, so the second login comes while the first
        // client still exists.
        const auto first = loginAs(QStringLiteral("bob"), c.clientType, c.firstToken);
        const auto second = loginAs(QStringLiteral("bob"), c.clientType, c.secondToken);
        // Without this, two failed logins with empty ids would compare as the same session.
        ASSERT_FALSE(first->userSessionId().isEmpty());
        EXPECT_EQ(first->userSessionId() == second->userSessionId(), c.sameSession);
    }
}

TEST_F(E2eLoginTest, ANewConnectionContinuesALiveSession)
{
    const auto owner = loginAs(QStringLiteral("alice"));
    // This client shakes hands but never logs in; what it may do afterwards comes from the session
    // id it presents.
    const auto resumed = connectClient();
    const auto found =
        resumed->call<InitConnectionResponse>(InitConnectionRequest(resumed->nextRequestId(), owner->userSessionId()));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status(), InitConnectionResponse::Status::Success);
    // The user id is taken from the owner, as the new connection had no login answer to learn it
    // from. An answer without error shows that the connection now acts for that user.
    const auto infos =
        resumed->call<UserSessionInfosResponse>(UserSessionInfosRequest(resumed->nextRequestId(), owner->userId()));
    ASSERT_TRUE(infos);
    EXPECT_EQ(infos->error().errorCode(), 0);

    const auto stranger = connectClient();
    // 32 bytes is the length of a real session id, so the id is refused for being unknown and not
    // for its size.
    const auto unknown =
        stranger->call<InitConnectionResponse>(InitConnectionRequest(stranger->nextRequestId(), QByteArray(32, 'x')));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status(), InitConnectionResponse::Status::UserSessionNotFoundError);
}

// Clients that all connect at once, as after a network blip: every one gets past its TLS handshake (made on the
// server's handshake threads) and its handshake request, and every connection binds the live session again.
TEST_F(E2eLoginTest, ClientsReconnectingAtOnceAllBindTheirSessionAgain)
{
    const auto owner = loginAs(QStringLiteral("alice"));
    constexpr int kClients = 40;
    std::vector<std::unique_ptr<E2eClient>> clients;
    // All the clients are created before any handshake is awaited, so that their connections
    // overlap.
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<E2eClient>(port()));
    // The loop below sends on every connection, so a single missing handshake ends the test here.
    ASSERT_EQ(handshakeAll(clients), kClients);
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        E2eClient &client = *clients[size_t(i)];
        // The earlier clients stay in the vector, so by the last round the session is shared by 40
        // new connections besides the owner's.
        const auto bound =
            client.call<InitConnectionResponse>(InitConnectionRequest(client.nextRequestId(), owner->userSessionId()));
        ASSERT_TRUE(bound);
        EXPECT_EQ(bound->status(), InitConnectionResponse::Status::Success);
    }
}

} // namespace
