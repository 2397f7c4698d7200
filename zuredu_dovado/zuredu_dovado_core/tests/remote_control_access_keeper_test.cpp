#include "server_fixture.h"

#include "network_message.h"
#include "remote_control_access_keeper.h"
#include "remote_control_enabled_event.h"
#include "tcp_connection.h"
#include "user_session.h"
#include "user_session_pool.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <ostream>

using client_server_protocol::NetworkMessage;
using client_server_protocol::RemoteControlEnabledEvent;

namespace {

// What one RemoteControlEnabledEvent told a client.
struct Told
{
    qint64 allowerUserId;
    qint64 roomId;
    QList<qint64> enabledUserIds;

    bool operator==(const Told &other) const = default;
};

void PrintTo(const Told &told, std::ostream *out)
{
    *out << "{allower " << told.allowerUserId << ", room " << told.roomId << ", users";
    for (qint64 userId : told.enabledUserIds)
        *out << ' ' << userId;
    *out << '}';
}

constexpr qint64 kRoomR = 11;
constexpr qint64 kRoomS = 12;
constexpr qint64 kRoomT = 13;

class RemoteControlAccessKeeperTest : public ServerFixture
{
protected:
    struct Peer
    {
        UserSession *session;
        Client client;
    };

    void SetUp() override
    {
        ServerFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_cyd = insertUser(QStringLiteral("cyd")).userId();
        m_dan = insertUser(QStringLiteral("dan")).userId();
        m_allower = login(m_ann);
        m_keeper = std::make_unique<RemoteControlAccessKeeper>(server(), m_allower.session->userSessionId());
        m_bobPeer = login(m_bob);
        m_cydPeer = login(m_cyd);
        m_danPeer = login(m_dan);
        // Sessions created before the keeper held anything: nothing of theirs is pending.
        processEvents();
    }

    void TearDown() override
    {
        m_keeper.reset();
        ServerFixture::TearDown();
    }

    // A new session of the user with a client bound to it at once, as a login binds the connection it came on,
    // with its handshake done.
    Peer login(qint64 userId)
    {
        const Client client = connectClient();
        client.connection->setClientProtocolVersion(1);
        UserSession *session = createSession(userId);
        client.connection->setUserSessionId(session->userSessionId());
        return Peer{session, client};
    }

    // The remote-control events the client received since the last call. A marker sent now on the same connection
    // arrives after everything sent to the client before it.
    QList<Told> takeTold(const Peer &peer)
    {
        constexpr qint64 kMarkerRoomId = -77;
        peer.client.connection->sendToClient(RemoteControlEnabledEvent(-1, kMarkerRoomId, {}));
        qsizetype &consumed = m_consumed[peer.client.client.get()];
        QList<Told> told;
        bool marked = false;
        EXPECT_TRUE(waitFor([&] {
            const QList<QByteArray> &payloads = peer.client.client->payloads();
            while (!marked && consumed < payloads.size()) {
                const std::unique_ptr<NetworkMessage> message(
                    NetworkMessage::createFromByteArray(payloads.at(consumed++)));
                const auto *event = dynamic_cast<const RemoteControlEnabledEvent *>(message.get());
                if (event == nullptr)
                    continue; // the session's UDP key
                if (event->roomId() == kMarkerRoomId)
                    marked = true;
                else
                    told.append(Told{event->allowerUserId(), event->roomId(), event->enabledUserIds().values()});
            }
            return marked;
        }));
        return told;
    }

    Told allowed(qint64 roomId, const QList<qint64> &userIds) const { return Told{m_ann, roomId, userIds}; }
    Told withdrawn(qint64 roomId) const { return Told{m_ann, roomId, {}}; }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_cyd = 0;
    qint64 m_dan = 0;
    Peer m_allower{};
    Peer m_bobPeer{};
    Peer m_cydPeer{};
    Peer m_danPeer{};
    std::unique_ptr<RemoteControlAccessKeeper> m_keeper;
    QHash<const FramedTestClient *, qsizetype> m_consumed;
};

TEST_F(RemoteControlAccessKeeperTest, EachChangeOfARoomReachesTheUsersItConcerns)
{
    m_keeper->setEnabledUserIds(kRoomR, {m_bob, m_cyd});
    EXPECT_EQ(takeTold(m_bobPeer), QList<Told>{allowed(kRoomR, {m_bob, m_cyd})});
    EXPECT_EQ(takeTold(m_cydPeer), QList<Told>{allowed(kRoomR, {m_bob, m_cyd})});
    EXPECT_EQ(takeTold(m_danPeer), QList<Told>{});
    EXPECT_EQ(takeTold(m_allower), QList<Told>{});

    // The same set again, and nobody allowed in a room that has no entry: nothing to tell.
    m_keeper->setEnabledUserIds(kRoomR, {m_bob, m_cyd});
    m_keeper->setEnabledUserIds(kRoomS, {});
    EXPECT_EQ(takeTold(m_bobPeer), QList<Told>{});
    EXPECT_EQ(takeTold(m_cydPeer), QList<Told>{});

    // Those who stay get the new list again, the one who leaves gets the empty list.
    m_keeper->setEnabledUserIds(kRoomR, {m_cyd, m_dan});
    EXPECT_EQ(takeTold(m_bobPeer), QList<Told>{withdrawn(kRoomR)});
    EXPECT_EQ(takeTold(m_cydPeer), QList<Told>{allowed(kRoomR, {m_cyd, m_dan})});
    EXPECT_EQ(takeTold(m_danPeer), QList<Told>{allowed(kRoomR, {m_cyd, m_dan})});
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_bob, kRoomR));
    EXPECT_TRUE(m_keeper->isRemoteControlEnabled(m_dan, kRoomR));
    // Input that names another room than the one the user is allowed in is not for this session.
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_dan, kRoomS));
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_ann, kRoomR));

    m_keeper->setEnabledUserIds(kRoomR, {});
    EXPECT_EQ(takeTold(m_bobPeer), QList<Told>{});
    EXPECT_EQ(takeTold(m_cydPeer), QList<Told>{withdrawn(kRoomR)});
    EXPECT_EQ(takeTold(m_danPeer), QList<Told>{withdrawn(kRoomR)});
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_cyd, kRoomR));
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_dan, kRoomR));
}

TEST_F(RemoteControlAccessKeeperTest, TheEndOfTheSharingWithdrawsItsRoomAndTheEndOfTheSessionEveryRoom)
{
    m_keeper->setEnabledUserIds(kRoomT, {m_bob});
    m_keeper->setEnabledUserIds(kRoomR, {m_bob});
    m_keeper->setEnabledUserIds(kRoomS, {m_bob, m_cyd});
    takeTold(m_bobPeer);
    takeTold(m_cydPeer);

    m_keeper->disableForRoom(kRoomR);
    m_keeper->disableForRoom(kRoomR);
    EXPECT_EQ(takeTold(m_bobPeer), QList<Told>{withdrawn(kRoomR)});
    EXPECT_EQ(takeTold(m_cydPeer), QList<Told>{});
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_bob, kRoomR));
    EXPECT_TRUE(m_keeper->isRemoteControlEnabled(m_bob, kRoomS));

    // The allowing user is still known while the session ends; the rooms go in ascending order.
    delete m_allower.session;
    EXPECT_EQ(takeTold(m_bobPeer), (QList<Told>{withdrawn(kRoomS), withdrawn(kRoomT)}));
    EXPECT_EQ(takeTold(m_cydPeer), QList<Told>{withdrawn(kRoomS)});
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_bob, kRoomS));
    EXPECT_FALSE(m_keeper->isRemoteControlEnabled(m_bob, kRoomT));
}

TEST_F(RemoteControlAccessKeeperTest, ASessionThatStartsLaterGetsTheListsThatNameItsUser)
{
    m_keeper->setEnabledUserIds(kRoomR, {m_bob, m_cyd});
    m_keeper->setEnabledUserIds(kRoomS, {m_bob});
    m_keeper->setEnabledUserIds(kRoomT, {m_cyd});
    for (const Peer &peer : {m_bobPeer, m_cydPeer})
        takeTold(peer);

    // The lists come a turn later, once the login has bound the new session's connection; the user's older
    // sessions get them again.
    const Peer bobAgain = login(m_bob);
    const Peer danAgain = login(m_dan);
    processEvents();
    const QList<Told> bobsLists{allowed(kRoomR, {m_bob, m_cyd}), allowed(kRoomS, {m_bob})};
    EXPECT_EQ(takeTold(bobAgain), bobsLists);
    EXPECT_EQ(takeTold(m_bobPeer), bobsLists);
    EXPECT_EQ(takeTold(m_cydPeer), QList<Told>{});
    EXPECT_EQ(takeTold(danAgain), QList<Told>{});

    // A session that is gone again before its turn gets nothing, and neither do its user's others.
    delete createSession(m_bob);
    processEvents();
    EXPECT_EQ(takeTold(m_bobPeer), QList<Told>{});

    // A keeper that has withdrawn everything has nothing to repeat.
    m_keeper->disableAll();
    takeTold(m_bobPeer);
    login(m_bob);
    processEvents();
    EXPECT_EQ(takeTold(m_bobPeer), QList<Told>{});
}

TEST_F(RemoteControlAccessKeeperTest, AKeeperWhoseSessionIsNotInThePoolSpeaksForUserMinusOne)
{
    RemoteControlAccessKeeper keeper(server(), UserSession::generateUserSessionId());
    keeper.setEnabledUserIds(kRoomR, {m_bob});
    EXPECT_EQ(takeTold(m_bobPeer), (QList<Told>{Told{-1, kRoomR, {m_bob}}}));
}

} // namespace
