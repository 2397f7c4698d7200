/*
 * Checks that the start, change and end of a user's session are announced over the network to that
 * user's sessions and to nobody else's. The fixture fetches the watcher, binds three clients and
 * waits for the announcements those bindings cause, so that the tests start from a settled state.
 * A test then creates, binds or deletes a session and polls a client's received messages until the
 * expected event appears, matching it by the session's hash. Checks that something did not arrive
 * come after processEvents(), which gives a wrongly sent event the chance to show up first.
 */
#include "server_component.h"
#include "server_fixture.h"

#include "network_message.h"
#include "tcp_connection.h"
#include "user_session.h"
#include "user_session_created_event.h"
#include "user_session_deleted_event.h"
#include "user_session_info_changed_event.h"
#include "user_session_info_watcher.h"
#include "user_session_pool.h"

#include <QHostAddress>

using client_server_protocol::UserSessionCreatedEvent;
using client_server_protocol::UserSessionDeletedEvent;
using client_server_protocol::UserSessionInfoChangedEvent;

namespace {

// Ann has a desktop and a phone, each with a connection; Bob has a desktop with a connection.
class UserSessionInfoWatcherTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // Called for its effect, as the result is dropped. It comes before the first session is
        // created, because the waits at the end of SetUp need the bindings to be announced.
        serverComponent<UserSessionInfoWatcher>(server());
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_annDesktop = createSession(m_ann, ClientType::Windows);
        m_annPhone = createSession(m_ann, ClientType::iOS, QStringLiteral("apns"));
        m_annDesktopClient = connectHandshaken(m_annDesktop);
        m_annPhoneClient = connectHandshaken(m_annPhone);
        UserSession *bobDesktop = createSession(m_bob, ClientType::Windows);
        m_bobClient = connectHandshaken(bobDesktop);
        // The announcements of the bindings above are in; the tests count from here.
        const QByteArray phoneHash = m_annPhone->userSessionIdHash();
        // The phone is bound after the desktop, so its hash is the later of Ann's two to wait for.
        // An announcement still on its way here could be counted by a test as its own. A failed
        // ASSERT in SetUp also keeps the test body from running.
        ASSERT_TRUE(waitForEvent<UserSessionInfoChangedEvent>(m_annDesktopClient, phoneHash));
        ASSERT_TRUE(waitForEvent<UserSessionInfoChangedEvent>(m_annPhoneClient, phoneHash));
        ASSERT_TRUE(waitForEvent<UserSessionInfoChangedEvent>(m_bobClient, bobDesktop->userSessionIdHash()));
    }

    // A client bound to the session that has completed its handshake, as events go only to those.
    Client connectHandshaken(UserSession *session)
    {
        // The version is set only after the session is bound, yet the client still gets the
        // announcement of its own binding: SetUp waits for exactly that on the phone and on Bob's
        // desktop.
        Client client = connectToSession(session);
        client.connection->setClientProtocolVersion(1);
        return client;
    }

    // The hashes named by the session events of one kind that the client has received.
    template <typename Event>
    static QList<QByteArray> hashesIn(const Client &client)
    {
        // Hashes keep the order of arrival, and repeated ones stay in the list, so callers can use
        // count() to tell one announcement from two.
        QList<QByteArray> hashes;
        for (const auto &message : received(client)) {
            if (const auto *event = dynamic_cast<const Event *>(message.get())) {
                // A deletion event gives the hash directly, the other kinds give it through their
                // session info. The choice has to be made at compile time, since an ordinary if
                // would require every event type to have both accessors.
                if constexpr (std::is_same_v<Event, UserSessionDeletedEvent>)
                    hashes.append(event->userSessionIdHash());
                else
                    hashes.append(event->userSessionInfo().userSessionIdHash());
            }
        }
        return hashes;
    }

    // Looks at everything received so far, so an event that came before the call satisfies it at
    // once. To wait for a further event about the same session, compare counts instead.
    template <typename Event>
    static bool waitForEvent(const Client &client, const QByteArray &hash)
    {
        return waitFor([&] { return hashesIn<Event>(client).contains(hash); });
    }

    // Returns the info of the latest event of this kind, whichever session it is about, or a
    // default-constructed info if there was none. Wait for the expected event first, or the values
    // checked may belong to another session.
    template <typename Event>
    static UserSessionInfo lastInfoIn(const Client &client)
    {
        UserSessionInfo info;
        for (const auto &message : received(client)) {
            if (const auto *event = dynamic_cast<const Event *>(message.get()))
                info = event->userSessionInfo();
        }
        return info;
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    // Plain pointers into the server's sessions. The desktop session goes away with its last
    // connection, so a test that ends it must copy what it needs beforehand.
    UserSession *m_annDesktop = nullptr;
    UserSession *m_annPhone = nullptr;
    Client m_annDesktopClient;
    Client m_annPhoneClient;
    Client m_bobClient;
};

} // namespace

TEST_F(UserSessionInfoWatcherTest, ANewSessionIsAnnouncedToEachSessionOfItsUserOnly)
{
    const UserSession *web = createSession(m_ann, ClientType::Web);
    const QByteArray hash = web->userSessionIdHash();

    ASSERT_TRUE(waitForEvent<UserSessionCreatedEvent>(m_annDesktopClient, hash));
    ASSERT_TRUE(waitForEvent<UserSessionCreatedEvent>(m_annPhoneClient, hash));
    const UserSessionInfo info = lastInfoIn<UserSessionCreatedEvent>(m_annPhoneClient);
    EXPECT_EQ(info.clientType(), ClientType(ClientType::Web));
    EXPECT_EQ(info.userSessionCreatedUtcInMillis(), web->userSessionCreatedUtcInMillis());
    // A web session has no connection of its own.
    EXPECT_EQ(info.clientIpV4Address(), 0u);
    processEvents();
    EXPECT_TRUE(hashesIn<UserSessionCreatedEvent>(m_bobClient).isEmpty());
    // The wait above is content with one or more events; this makes sure that the session was
    // announced once only.
    EXPECT_EQ(hashesIn<UserSessionCreatedEvent>(m_annDesktopClient).count(hash), 1);
}

TEST_F(UserSessionInfoWatcherTest, BindingAConnectionAnnouncesTheSessionWithItsAddress)
{
    UserSession *tablet = createSession(m_ann, ClientType::Android, QStringLiteral("fcm"));
    const QByteArray hash = tablet->userSessionIdHash();
    ASSERT_TRUE(waitForEvent<UserSessionCreatedEvent>(m_annPhoneClient, hash));

    // The returned client is not kept, since the test watches the announcement from the phone's
    // side.
    connectHandshaken(tablet);

    ASSERT_TRUE(waitForEvent<UserSessionInfoChangedEvent>(m_annPhoneClient, hash));
    EXPECT_EQ(lastInfoIn<UserSessionInfoChangedEvent>(m_annPhoneClient).clientIpV4Address(),
              QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    processEvents();
    EXPECT_FALSE(hashesIn<UserSessionInfoChangedEvent>(m_bobClient).contains(hash));
}

// The desktop ends with its last connection: the phone hears of it by the desktop's hash.
TEST_F(UserSessionInfoWatcherTest, TheEndOfASessionReachesTheUsersOtherSessions)
{
    const QByteArray hash = m_annDesktop->userSessionIdHash();

    delete m_annDesktopClient.connection;

    ASSERT_TRUE(waitForEvent<UserSessionDeletedEvent>(m_annPhoneClient, hash));
    EXPECT_EQ(server()->userSessionPool()->findByUserSessionIdHash(hash), nullptr);
    processEvents();
    EXPECT_TRUE(hashesIn<UserSessionDeletedEvent>(m_bobClient).isEmpty());
}

// The phone outlives its last connection; the desktop sees it without an address.
TEST_F(UserSessionInfoWatcherTest, APhoneThatLosesItsLastConnectionIsAnnouncedAsChanged)
{
    const QByteArray hash = m_annPhone->userSessionIdHash();
    // SetUp has already brought the desktop at least one change event for this hash, so its mere
    // presence would prove nothing. With one before, the wait below ends when there are two.
    const qsizetype changedBefore = hashesIn<UserSessionInfoChangedEvent>(m_annDesktopClient).count(hash);

    delete m_annPhoneClient.connection;

    ASSERT_TRUE(waitFor([&] {
        return hashesIn<UserSessionInfoChangedEvent>(m_annDesktopClient).count(hash) == changedBefore + 1;
    }));
    EXPECT_EQ(lastInfoIn<UserSessionInfoChangedEvent>(m_annDesktopClient).clientIpV4Address(), 0u);
    EXPECT_TRUE(hashesIn<UserSessionDeletedEvent>(m_annDesktopClient).isEmpty());
}

// A session that ends before its creation is announced is announced only by its end.
TEST_F(UserSessionInfoWatcherTest, ASessionGoneBeforeItsTurnIsAnnouncedOnlyByItsEnd)
{
    UserSession *shortLived = createSession(m_ann, ClientType::Web);
    const QByteArray hash = shortLived->userSessionIdHash();
    // No events are processed in this test between creation and deletion, so the creation is still
    // unannounced when the session ends. The hash was copied above because the session cannot be
    // asked afterwards.
    delete shortLived;

    ASSERT_TRUE(waitForEvent<UserSessionDeletedEvent>(m_annDesktopClient, hash));
    processEvents();
    EXPECT_FALSE(hashesIn<UserSessionCreatedEvent>(m_annDesktopClient).contains(hash));
}
