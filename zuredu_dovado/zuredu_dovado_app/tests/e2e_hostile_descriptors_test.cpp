// Hostile peers against the descriptors of the real server program: connections that shake hands and never log in
// cannot take every descriptor of a server under a small limit of open files (the oldest of them make room, new
// connections are still answered, logins still work and the process lives on), and one peer address holds at most
// 256 connections that have not logged in. Each case prints its figures.
#include "e2e_fixture.h"

#include "login_response.h"
#include "test_timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslSocket>

#include <iostream>
#include <vector>

using namespace client_server_protocol;

// A namespace of this file's own: the suite's sources are compiled together, and the other hostile-peers files
// have helpers of their own.
namespace e2e_hostile_descriptors {
namespace {

// The server's descriptor reserve, by default.
constexpr int kDescriptorReserve = 64;

// A TLS connection past its handshake and the protocol's handshake, as a client that then never logs in; null when
// the server did not answer both.
std::unique_ptr<E2eClient> connectWithoutLogin(quint16 port)
{
    auto client = std::make_unique<E2eClient>(port);
    if (!client->waitForEncrypted() || !client->handshake())
        return nullptr;
    return client;
}

// The server under "ulimit -n 256".
class E2eHostileDescriptorsTest : public E2eFixture
{
public:
    static constexpr int kOpenFileLimit = 256;

    static void SetUpTestSuite()
    {
        setServerOpenFileLimit(kOpenFileLimit);
        E2eFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        E2eFixture::TearDownTestSuite();
        setServerOpenFileLimit(0);
    }
};

TEST_F(E2eHostileDescriptorsTest, ConnectionsThatNeverLogInLeaveRoomForNewOnesAndALogin)
{
    const qint64 pid = server().processId();
    const int descriptorsBefore = openDescriptorsOf(pid);
    const qint64 residentBefore = residentKiBOf(pid);

    // More connections than the whole table holds, one after another, each answered before the next comes.
    constexpr int kConnections = kOpenFileLimit + 44;
    std::vector<std::unique_ptr<E2eClient>> clients;
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    int mostDescriptors = descriptorsBefore;
    for (; answered < kConnections; ++answered) {
        auto client = connectWithoutLogin(port());
        if (!client)
            break;
        clients.push_back(std::move(client));
        mostDescriptors = std::max(mostDescriptors, openDescriptorsOf(pid));
    }
    const qint64 connectMsec = clock.elapsed();
    EXPECT_EQ(answered, kConnections) << "the server stopped answering new connections";
    ASSERT_TRUE(server().isRunning());

    // The oldest made room for the newer ones: what the connections hold leaves the reserve free.
    EXPECT_TRUE(E2eClient::waitFor([&] { return openDescriptorsOf(pid) <= kOpenFileLimit - kDescriptorReserve; },
                                   waitCeilingMs(20000)))
        << openDescriptorsOf(pid) << " descriptors open";
    if (!clients.empty()) {
        EXPECT_TRUE(E2eClient::waitFor([&] { return !clients.front()->isConnected(); }, waitCeilingMs(20000)))
            << "the oldest connection that never logged in is still open";
        EXPECT_TRUE(clients.back()->isConnected());
    }
    qsizetype stillOpen = 0;
    for (const auto &client : clients)
        stillOpen += client->isConnected() ? 1 : 0;

    // A login on the newest of them needs a thread of the password pool and a descriptor for the database's
    // journal: both are there, and the process lives on.
    ASSERT_FALSE(clients.empty());
    clock.restart();
    const LoginResponse onIdle = clients.back()->login(QStringLiteral("alice"), password(QStringLiteral("alice")));
    const qint64 loginMsec = clock.elapsed();
    EXPECT_EQ(onIdle.status(), LoginResponseStatus::Success) << onIdle.toString().toStdString();
    ASSERT_TRUE(server().isRunning());

    // A new connection is still accepted and logs in.
    auto bob = loginAs(QStringLiteral("bob"));
    EXPECT_TRUE(bob->roundTrip());
    EXPECT_TRUE(server().isRunning());

    std::cout << "[ figures  ] ulimit -n " << kOpenFileLimit << ": " << answered << " of " << kConnections
              << " connections answered in " << connectMsec << " ms, " << stillOpen
              << " still open; server descriptors " << descriptorsBefore << " before, at most " << mostDescriptors
              << ", " << openDescriptorsOf(pid) << " after; a login took " << loginMsec << " ms; resident "
              << residentBefore << " KiB before, " << residentKiBOf(pid) << " KiB after\n";
}

// The server with the limits of the tests.
class E2eHostilePeerConnectionsTest : public E2eFixture
{
};

TEST_F(E2eHostilePeerConnectionsTest, OnePeerAddressHoldsAtMost256ConnectionsBeforeLoginAndANewOneTakesTheOldestsPlace)
{
    constexpr int kPerPeer = 256;
    std::vector<std::unique_ptr<E2eClient>> clients;
    for (int i = 0; i < kPerPeer; ++i) {
        auto client = connectWithoutLogin(port());
        ASSERT_TRUE(client) << "connection " << i << " was not answered";
        clients.push_back(std::move(client));
    }

    // One more from the same address is taken, and the address's oldest connection that has not logged in goes
    // for it: each of them has sent its handshake, so the oldest of all.
    auto newcomer = connectWithoutLogin(port());
    ASSERT_TRUE(newcomer);
    EXPECT_TRUE(E2eClient::waitFor([&] { return !clients.front()->isConnected(); }, waitCeilingMs(20000)));
    for (std::size_t i = 1; i < clients.size(); ++i)
        EXPECT_TRUE(clients[i]->isConnected()) << "connection " << i;

    // A connection that logs in no longer counts: the next one is taken and none of the others goes.
    const LoginResponse login = clients[1]->login(QStringLiteral("bob"), password(QStringLiteral("bob")));
    ASSERT_EQ(login.status(), LoginResponseStatus::Success);
    const auto next = connectWithoutLogin(port());
    EXPECT_TRUE(next);
    EXPECT_TRUE(newcomer->isConnected());
    for (std::size_t i = 1; i < clients.size(); ++i)
        EXPECT_TRUE(clients[i]->isConnected()) << "connection " << i;
}

// A server of its own: the connections of the case above are gone from its counts.
class E2eHostileConnectionStormTest : public E2eFixture
{
};

// A storm of connections at once, as every client reconnecting after a restart: the server takes them a few at a
// time, answers a logged-in user in between, and answers every one of them in the end.
TEST_F(E2eHostileConnectionStormTest, AStormOfConnectionsIsTakenWhileALoggedInUserIsAnswered)
{
    auto alice = loginAs(QStringLiteral("alice"));
    constexpr int kConnections = 200; // below the 256 of one address before login
    std::vector<std::unique_ptr<E2eClient>> clients;
    for (int i = 0; i < kConnections; ++i)
        clients.push_back(std::make_unique<E2eClient>(port()));

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(alice->roundTrip());
    const qint64 roundTripMsec = clock.elapsed();
    int rounds = 0;
    const int answered = handshakeAll(clients, &rounds);
    const qint64 stormMsec = clock.elapsed();
    EXPECT_EQ(answered, kConnections);
    EXPECT_TRUE(alice->roundTrip());
    EXPECT_TRUE(server().isRunning());

    std::cout << "[ figures  ] " << kConnections << " connections at once: the logged-in user answered after "
              << roundTripMsec << " ms, all " << answered << " answered after " << stormMsec << " ms in " << rounds
              << " round(s) of connecting\n";
}

} // namespace
} // namespace e2e_hostile_descriptors
