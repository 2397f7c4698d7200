#include "request_context/request_origin.h"
#include "web_socket/web_socket_connection.h"
#include "web_socket/web_socket_server.h"
#include "web_socket/web_socket_stream.h"

#include "room_members_fixture.h"
#include "websocket_peer.h"

#include "commit_gate.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "engine.h"
#include "log_capture.h"
#include "socket_thread_check.h"
#include "socket_thread_links.h"
#include "tcp_connection_tracker.h"
#include "text_message_engine.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>
#include <QThread>

#include <memory>
#include <vector>

using namespace client_server_protocol;
using namespace http_request_processor_impl;

namespace {

// The server's shared port hands WebSocket upgrades to a WebSocket server, as the web layer does; ann and bob are
// members of the room, carl is not.
class WebSocketServerTest : public RoomMembersFixture
{
protected:
    void SetUp() override
    {
        RoomMembersFixture::SetUp();
        m_webSocketServer = new WebSocketServer(server(), server());
        QObject::connect(server(), &ZureduDovado::newWebSocketConnection, m_webSocketServer,
                         [this](QTcpSocket *socket) { m_webSocketServer->upgrade(socket); });
        // The server restores its saved sessions on its first turns; sessions made before would be restored twice.
        processEvents();
    }

    static QString cookieOf(const UserSession *session)
    {
        return QStringLiteral("TesmarUserSessionId=") + QString::fromLatin1(session->userSessionId().toHex());
    }

    // Suspends the user through the engine, as an administrator's change does.
    void suspend(qint64 userId)
    {
        const User user = engine()->userEngine()->userByUserId(userId);
        EXPECT_FALSE(engine()
                         ->userEngine()
                         ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), UserStatus::Suspended,
                                           user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                           user.lastModifiedUtcMillis()))
                         .isRefused());
    }

    std::unique_ptr<WebSocketPeer> openPeer(const std::optional<QString> &cookie,
                                        const std::optional<QString> &origin = std::nullopt, bool plain = false)
    {
        return std::make_unique<WebSocketPeer>(WebSocketPeer::Options{port(), plain, cookie, origin});
    }

    // Waits until the peer is open and the server holds one more connection than before.
    bool accepted(WebSocketPeer &peer, qsizetype connectionsBefore)
    {
        return waitFor(
                   [&] { return peer.isOpen() && m_webSocketServer->connections().size() == connectionsBefore + 1; })
            && peer.ending().isEmpty();
    }

    bool forgetsAll()
    {
        return waitFor([&] { return m_webSocketServer->connections().isEmpty(); });
    }

    QString waitForEnding(WebSocketPeer &peer)
    {
        waitFor([&] { return !peer.ending().isEmpty(); });
        return peer.ending();
    }

    WebSocketServer *m_webSocketServer = nullptr;
};

} // namespace

TEST_F(WebSocketServerTest, MemberHearsAMessagePostedOverTheFramedProtocolUntilTheSessionEnds)
{
    UserSession *annSession = createSession(m_ann, ClientType::Web);
    auto ann = openPeer(cookieOf(annSession));
    ASSERT_TRUE(accepted(*ann, 0)) << ann->lines().join('\n').toStdString();
    auto carl = openPeer(cookieOf(createSession(m_carl, ClientType::Web)));
    ASSERT_TRUE(accepted(*carl, 1));

    const LoggedInClient bob = loggedInClient(m_bob);
    const auto created = call<CreateTextMessageResponse>(
        bob,
        CreateTextMessageRequest(Request::nextRequestId(), m_room, 0, TextMessageType::Regular,
                                 TextMarkupType::TextPlain, QStringLiteral("hello browsers"), QByteArray()));
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(waitFor([&] { return !ann->events(QStringLiteral("RoomUpdated")).isEmpty(); }))
        << ann->lines().join('\n').toStdString();

    const QList<QJsonObject> events = ann->events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].value(QLatin1String("type")).toString(), QStringLiteral("TextMessagesCreated"));
    const QJsonObject message =
        events[0].value(QLatin1String("data")).toObject().value(QLatin1String("messages")).toArray().first().toObject();
    EXPECT_EQ(message.value(QLatin1String("messageId")).toInteger(), created->createdTextMessageId());
    EXPECT_EQ(message.value(QLatin1String("userId")).toInteger(), m_bob);
    EXPECT_EQ(message.value(QLatin1String("text")).toString(), QStringLiteral("hello browsers"));
    EXPECT_EQ(events[1]
                  .value(QLatin1String("data"))
                  .toObject()
                  .value(QLatin1String("room"))
                  .toObject()
                  .value(QLatin1String("unreadMessageCount")),
              1);

    // Nothing for carl: whatever his socket had been given went out in the same turn as ann's events.
    EXPECT_TRUE(carl->events().isEmpty());

    // The end of the session (a logout, an expiry) closes its socket normally, and the server forgets it.
    delete annSession;
    EXPECT_EQ(waitForEnding(*ann), QStringLiteral("CLOSED 1000 "));
    EXPECT_TRUE(waitFor([&] { return m_webSocketServer->connections().size() == 1; }));

    // A client that leaves is forgotten too.
    carl->close();
    EXPECT_EQ(waitForEnding(*carl), QStringLiteral("CLOSED 1000 "));
    EXPECT_TRUE(forgetsAll());
}

TEST_F(WebSocketServerTest, EveryConnectionOfAMemberHearsTheSameEventsAndNoOutsiderDoes)
{
    UserSession *annSession = createSession(m_ann, ClientType::Web);
    // Two tabs of one session and a second session of the same user.
    std::vector<std::unique_ptr<WebSocketPeer>> ann;
    for (const QString &cookie :
         {cookieOf(annSession), cookieOf(annSession), cookieOf(createSession(m_ann, ClientType::Web))}) {
        ann.push_back(openPeer(cookie));
        ASSERT_TRUE(accepted(*ann.back(), qsizetype(ann.size()) - 1)) << ann.back()->lines().join('\n').toStdString();
    }
    auto bob = openPeer(cookieOf(createSession(m_bob, ClientType::Web)));
    ASSERT_TRUE(accepted(*bob, 3));
    auto carl = openPeer(cookieOf(createSession(m_carl, ClientType::Web)));
    ASSERT_TRUE(accepted(*carl, 4));

    const auto post = [this](const QString &text) {
        return engine()
            ->textMessageEngine()
            ->createTextMessageFromFields(m_bob, m_room, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text,
                                          TextMessageProperties())
            .value();
    };
    const auto heard = [](WebSocketPeer &peer, qsizetype roomUpdates) {
        return waitFor([&] { return peer.events(QStringLiteral("RoomUpdated")).size() == roomUpdates; });
    };
    post(QStringLiteral("to every tab"));
    for (auto &peer : ann)
        ASSERT_TRUE(heard(*peer, 1)) << peer->lines().join('\n').toStdString();
    ASSERT_TRUE(heard(*bob, 1));
    const QList<QJsonObject> annEvents = ann.front()->events();
    ASSERT_EQ(annEvents.size(), 2);
    EXPECT_EQ(annEvents[0].value(QLatin1String("type")).toString(), QStringLiteral("TextMessagesCreated"));
    EXPECT_EQ(ann[1]->events(), annEvents);
    EXPECT_EQ(ann[2]->events(), annEvents);
    EXPECT_EQ(bob->events(QStringLiteral("TextMessagesCreated")),
              ann.front()->events(QStringLiteral("TextMessagesCreated")));
    // Whatever carl's socket had been given went out in the same turn as the members' events.
    EXPECT_TRUE(carl->events().isEmpty());

    // One tab closed, the user's other connections still follow the room.
    ann.front()->close();
    ASSERT_TRUE(waitFor([&] { return m_webSocketServer->connections().size() == 4; }));
    post(QStringLiteral("to the tabs left"));
    ASSERT_TRUE(heard(*ann[1], 2));
    ASSERT_TRUE(heard(*ann[2], 2));
    EXPECT_EQ(ann[1]->events().size(), 4);
    EXPECT_EQ(ann[2]->events(), ann[1]->events());
    ASSERT_TRUE(heard(*bob, 2));
    EXPECT_TRUE(carl->events().isEmpty());
}

TEST_F(WebSocketServerTest, UpgradeNeedsALiveSessionCookieAndAnOriginOfThisServer)
{
    const QString live = cookieOf(createSession(m_ann, ClientType::Web));
    const QString unknown = QStringLiteral("TesmarUserSessionId=") + QString(64, QLatin1Char('a'));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port());
    struct Case {
        const char *name;
        std::optional<QString> cookie;
        std::optional<QString> origin;
        bool plain;
        const char *ending; // empty: accepted
    };
    const Case cases[] = {
        {"live session", live, std::nullopt, false, ""},
        {"live session over plain TCP", live, std::nullopt, true, ""},
        {"page of this server", live, QStringLiteral("https://") + host, false, ""},
        {"page of this server over plain TCP", live, QStringLiteral("http://") + host, true, ""},
        {"this server's host and port over plain http", live, QStringLiteral("http://") + host, false,
         "CLOSED 1008 Origin not allowed"},
        {"unknown session, then a live one", unknown + QStringLiteral("; ") + live, std::nullopt, false, ""},
        {"no cookie", std::nullopt, std::nullopt, false, "CLOSED 1008 Authentication failed"},
        {"unknown session", unknown, std::nullopt, false, "CLOSED 1008 Authentication failed"},
        {"name in another case", QStringLiteral("tesmarUserSessionId=") + live.section('=', 1), std::nullopt, false,
         "CLOSED 1008 Authentication failed"},
        {"not hexadecimal, then a live one", QStringLiteral("TesmarUserSessionId=zz; ") + live, std::nullopt, false,
         "CLOSED 1008 Authentication failed"},
        {"page of another site", live, QStringLiteral("https://evil.example"), false, "CLOSED 1008 Origin not allowed"},
        {"another port of this host", live, QStringLiteral("https://127.0.0.1:1"), false,
         "CLOSED 1008 Origin not allowed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(forgetsAll());
        auto peer = openPeer(c.cookie, c.origin, c.plain);
        if (*c.ending == 0) {
            EXPECT_TRUE(accepted(*peer, 0)) << peer->lines().join('\n').toStdString();
        } else {
            EXPECT_EQ(waitForEnding(*peer), QLatin1String(c.ending));
            EXPECT_TRUE(m_webSocketServer->connections().isEmpty());
        }
    }
}

// An authenticated stream is a logged-in connection for the port's tracker: a peer address (an office behind one
// router) holds any number of them, however low its limit of connections that have not logged in.
TEST_F(WebSocketServerTest, AuthenticatedStreamsLeaveThePeersLimitBeforeLoginFree)
{
    TcpConnectionTracker *tracker = server()->connectionTracker();
    ASSERT_NE(tracker, nullptr);
    tracker->setMaxPreLoginConnectionsPerPeer(1);
    std::vector<std::unique_ptr<WebSocketPeer>> peers;
    for (qint64 userId : {m_ann, m_bob, m_carl, m_ann}) {
        peers.push_back(openPeer(cookieOf(createSession(userId, ClientType::Web))));
        ASSERT_TRUE(accepted(*peers.back(), qsizetype(peers.size()) - 1))
            << peers.size() << ": " << peers.back()->lines().join('\n').toStdString();
    }
    EXPECT_EQ(tracker->preLoginConnectionCount(QHostAddress(QHostAddress::LocalHost)), 0);

    // A refused upgrade never logged in; its connection goes, and the next stream is still admitted.
    auto refused = openPeer(QStringLiteral("TesmarUserSessionId=") + QString(64, QLatin1Char('a')));
    EXPECT_EQ(waitForEnding(*refused), QStringLiteral("CLOSED 1008 Authentication failed"));
    ASSERT_TRUE(waitFor([&] { return tracker->preLoginConnectionCount(QHostAddress(QHostAddress::LocalHost)) == 0; }));
    peers.push_back(openPeer(cookieOf(createSession(m_bob, ClientType::Web))));
    EXPECT_TRUE(accepted(*peers.back(), 4)) << peers.back()->lines().join('\n').toStdString();
}

TEST_F(WebSocketServerTest, UndecodableSessionCookieIsLoggedByLengthOnly)
{
    LogCapture log(QtCriticalMsg);
    auto peer = openPeer(QStringLiteral("TesmarUserSessionId=zz"));
    EXPECT_EQ(waitForEnding(*peer), QStringLiteral("CLOSED 1008 Authentication failed"));
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Cannot parse userSessionIdHex: length 2")), 1)
        << log.criticals().join('\n').toStdString();
}

TEST_F(WebSocketServerTest, SuspendedUserHearsNothingMoreAndIsClosed)
{
    // Every connection of the user closes, those of other users stay.
    auto ann = openPeer(cookieOf(createSession(m_ann, ClientType::Web)));
    ASSERT_TRUE(accepted(*ann, 0));
    auto annAgain = openPeer(cookieOf(createSession(m_ann, ClientType::Web)));
    ASSERT_TRUE(accepted(*annAgain, 1));
    auto bob = openPeer(cookieOf(createSession(m_bob, ClientType::Web)));
    ASSERT_TRUE(accepted(*bob, 2));

    suspend(m_ann);
    EXPECT_EQ(waitForEnding(*ann), QStringLiteral("CLOSED 1008 User is not active"));
    EXPECT_EQ(waitForEnding(*annAgain), QStringLiteral("CLOSED 1008 User is not active"));
    EXPECT_TRUE(ann->events().isEmpty());
    EXPECT_TRUE(waitFor([&] { return m_webSocketServer->connections().size() == 1; }));
    EXPECT_TRUE(bob->ending().isEmpty());
}

// A suspension closes the user's streams once it is committed: one that is rolled back closes none, and the stream
// goes on hearing what its user is told.
TEST_F(WebSocketServerTest, ASuspensionRolledBackClosesNoStream)
{
    auto ann = openPeer(cookieOf(createSession(m_ann, ClientType::Web)));
    ASSERT_TRUE(accepted(*ann, 0));

    suspend(m_ann);
    CommitGate::rollBack();
    EXPECT_FALSE(engine()
                     ->textMessageEngine()
                     ->createTextMessageFromFields(m_bob, m_room, 0, TextMessageType::Regular,
                                                   TextMarkupType::TextPlain, QStringLiteral("still here?"),
                                                   TextMessageProperties())
                     .isRefused());
    ASSERT_TRUE(waitFor([&] { return !ann->events(QStringLiteral("TextMessagesCreated")).isEmpty(); }))
        << ann->lines().join('\n').toStdString();
    EXPECT_TRUE(ann->ending().isEmpty());
    EXPECT_EQ(m_webSocketServer->connections().size(), 1);
}

// A stream's sockets go to a worker thread, which deletes them; nothing of the main thread may hear them from then
// on, the links of the WebSocket server's base class included: one of them would have the main thread delete a
// socket of the worker when the client goes. Whether the client leaves or the session ends, the sockets end on their
// own thread only (the deletion check runs in the sanitizer builds).
TEST_F(WebSocketServerTest, AStreamsSocketsLeaveTheMainThreadWholeAndEndOnTheirOwnThread)
{
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "the session ends" : "the client leaves");
        ASSERT_TRUE(forgetsAll());
        ASSERT_TRUE(waitFor([] { return WebSocketStream::liveCount() == 0; }));
        UserSession *session = createSession(m_ann, ClientType::Web);
        auto ann = openPeer(cookieOf(session));
        ASSERT_TRUE(accepted(*ann, 0)) << ann->lines().join('\n').toStdString();
        WebSocketStream *stream = (*m_webSocketServer->connections().cbegin())->stream();
        QThread *mainThread = QThread::currentThread();
        int links = -1;
        QMetaObject::invokeMethod(
            stream, [&] { links = SocketThreadLinks::count(stream, mainThread); }, Qt::BlockingQueuedConnection);
        EXPECT_EQ(links, 0);

        const int wrongThreadBefore = SocketThreadCheck::wrongThreadCount();
        if (sessionEnds) {
            delete session;
            EXPECT_EQ(waitForEnding(*ann), QStringLiteral("CLOSED 1000 "));
        }
        ann.reset();
        ASSERT_TRUE(forgetsAll());
        // The stream is deleted after every event posted to its thread before its deletion.
        ASSERT_TRUE(waitFor([] { return WebSocketStream::liveCount() == 0; }));
        EXPECT_EQ(SocketThreadCheck::wrongThreadCount(), wrongThreadBefore);
    }
}

// One check for the web API's cookie changes and the event stream's upgrades: the page's scheme, host and port are
// the server's as the request reached it (https over TLS, http over plain TCP).
TEST(RequestOriginTest, ThePageMustNameTheSchemeHostAndPortOfTheRequest)
{
    struct Case {
        const char *origin;
        const char *referer;
        const char *host;
        bool isEncrypted;
        bool allowed;
    };
    const Case cases[] = {
        {"https://127.0.0.1:7777", "", "127.0.0.1:7777", true, true},
        {"http://127.0.0.1:7777", "", "127.0.0.1:7777", true, false},
        {"http://127.0.0.1:7777", "", "127.0.0.1:7777", false, true},
        {"https://127.0.0.1:7777", "", "127.0.0.1:7777", false, false},
        {"https://Chat.Example.com", "", "chat.example.com", true, true},
        {"https://chat.example.com:443", "", "chat.example.com", true, true},
        {"https://chat.example.com", "", "chat.example.com:443", true, true},
        {"https://[::1]:7777", "", "[::1]:7777", true, true},
        {"https://chat.example.com", "", "chat.example.com:7777", true, false},
        {"http://chat.example.com", "", "chat.example.com:443", false, false},
        {"https://chat.example.com.evil.example", "", "chat.example.com", true, false},
        {"https://evil.example", "", "chat.example.com", true, false},
        {"null", "", "chat.example.com", true, false},
        {"file://", "", "chat.example.com", true, false},
        {"chrome-extension://abc", "", "chat.example.com", true, false},
        {"https://user@chat.example.com", "", "chat.example.com", true, false},
        {"https://chat.example.com/page", "", "chat.example.com", true, false},
        {"", "", "chat.example.com", true, false},
        {"https://chat.example.com", "", "", true, false},
        {"https://chat.example.com", "", "chat.example.com/x", true, false},
        {"", "https://chat.example.com/index.html", "chat.example.com", true, true},
        {"", "http://chat.example.com/index.html", "chat.example.com", true, false},
        {"", "https://user@chat.example.com/", "chat.example.com", true, false},
        {"https://chat.example.com", "https://evil.example/", "chat.example.com", true, true},
        {"https://evil.example", "https://chat.example.com/", "chat.example.com", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.origin) + " / " + c.referer + " / " + c.host + (c.isEncrypted ? " (TLS)" : ""));
        EXPECT_EQ(comesFromOwnPage(QString::fromLatin1(c.origin), QString::fromLatin1(c.referer), QByteArray(c.host),
                                   c.isEncrypted),
                  c.allowed);
    }
}
