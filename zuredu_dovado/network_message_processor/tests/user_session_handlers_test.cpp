/*
 * Checks, through a server fixture, how user sessions are listed and ended and that each request
 * for a session's own settings gets its answer. SetUp() provides two ordinary users and an
 * administrator, for whom the tests log clients in or create sessions without one. Ending a
 * session goes through deleteSession(), which dispatches the request under a bare user id, so that
 * even an id without a user can ask. An ended session is destroyed only while events are
 * processed, so the tests call processEvents() before they look for its absence.
 */
#include "session_handler_fixture.h"

#include "delete_user_session_request.h"
#include "firebase_options_request.h"
#include "firebase_options_response.h"
#include "log_capture.h"
#include "presence_statuses_request.h"
#include "presence_statuses_response.h"
#include "set_client_device_token_request.h"
#include "set_idle_state_request.h"
#include "set_presence_status_request.h"
#include "set_push_notification_encryption_key_request.h"
#include "set_user_push_notification_options_request.h"
#include "user.h"
#include "user_engine.h"
#include "user_session_deleted_event.h"
#include "user_session_infos_request.h"
#include "user_session_infos_response.h"
#include "user_session_pool.h"

#include <QPointer>

#include <functional>

using namespace client_server_protocol;

namespace {

class UserSessionHandlersTest : public SessionHandlerFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the fixture's own set-up, so it has to be called here, before the
        // inserts that build on it.
        SessionHandlerFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        // The second argument makes root an administrator, which the tests need to ask about other
        // users' sessions.
        m_root = insertUser(QStringLiteral("root"), true).userId();
        finishTurn();
    }

    // The answer to ending the session with that hash, asked by the user.
    ResponseError deleteSession(qint64 userId, const QByteArray &userSessionIdHash)
    {
        const auto response = dispatchedAnswer<DeleteUserSessionResponse>(
            userId, QByteArray(32, 'r'), DeleteUserSessionRequest(8, userSessionIdHash));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one; the fallbacks below keep a missing answer from being
        // dereferenced.
        EXPECT_NE(response, nullptr);
        // 8 is the id given to the request above; a missing answer counts as 0 and fails here as
        // well.
        EXPECT_EQ(response ? response->requestId() : 0u, 8u);
        return response ? response->error() : ResponseError(QStringLiteral("no answer"));
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_root = 0;
};

TEST_F(UserSessionHandlersTest, TheSessionsOfAUserAreListedByTheirHashes)
{
    // The order of the logins matters: the phone comes second and is therefore expected at index
    // 0, the desktop at index 1.
    const LoggedInClient desktop = loggedInClient(m_ann, ClientType::Windows);
    const LoggedInClient phone = loggedInClient(m_ann, ClientType::Android);
    const LoggedInClient bob = loggedInClient(m_bob);
    const LoggedInClient root = loggedInClient(m_root);

    const auto own = answer<UserSessionInfosResponse>(desktop, UserSessionInfosRequest(4, m_ann));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->requestId(), 4u);
    EXPECT_EQ(own->error().errorCode(), 0);
    EXPECT_EQ(own->userId(), m_ann);
    // The most recent first, as the pool keeps them.
    ASSERT_EQ(own->userSessionInfos().size(), 2);
    const UserSessionInfo &first = own->userSessionInfos().userSessionInfos().at(0);
    const UserSessionInfo &second = own->userSessionInfos().userSessionInfos().at(1);
    EXPECT_EQ(first.userSessionIdHash(), phone.session->userSessionIdHash());
    EXPECT_EQ(first.clientType(), ClientType(ClientType::Android));
    EXPECT_EQ(second.userSessionIdHash(), desktop.session->userSessionIdHash());
    EXPECT_EQ(second.clientType(), ClientType(ClientType::Windows));
    // The loopback address as a number, highest byte first: 0x7f is 127, so 0x7f000001 is
    // 127.0.0.1.
    EXPECT_EQ(second.clientIpV4Address(), 0x7f000001u);
    // The list names a session by its hash, and this shows that the hash is not simply the id.
    EXPECT_NE(first.userSessionIdHash(), phone.session->userSessionId());

    // The answer carries the id of the user asked about, bob, and not that of root, who asks.
    const auto bobs = answer<UserSessionInfosResponse>(root, UserSessionInfosRequest(5, m_bob));
    ASSERT_NE(bobs, nullptr);
    EXPECT_EQ(bobs->userId(), m_bob);
    ASSERT_EQ(bobs->userSessionInfos().size(), 1);
    EXPECT_EQ(bobs->userSessionInfos().userSessionInfos().at(0).userSessionIdHash(), bob.session->userSessionIdHash());

    // An id that no user has still gets an answer, with that id and an empty list.
    const auto nobodys = answer<UserSessionInfosResponse>(root, UserSessionInfosRequest(6, 424242));
    ASSERT_NE(nobodys, nullptr);
    EXPECT_EQ(nobodys->userId(), 424242);
    EXPECT_EQ(nobodys->userSessionInfos().size(), 0);
}

// Ending one's own current session: the user's other clients hear of it.
TEST_F(UserSessionHandlersTest, OnesOwnCurrentSessionMayBeEnded)
{
    const LoggedInClient current = loggedInClient(m_ann);
    const LoggedInClient other = listeningClient(m_ann, ClientType::Android);
    // A QPointer turns null when its object is destroyed, which is how the test sees the session
    // go.
    QPointer<UserSession> session = current.session;
    // Hash and id are copied now, since the session cannot be asked for them once it is gone.
    const QByteArray hash = session->userSessionIdHash();
    const QByteArray id = session->userSessionId();

    LogCapture log;
    EXPECT_EQ(deleteSession(m_ann, hash).errorCode(), 0);
    // The answer comes before the session is destroyed; that happens in the event processing
    // below.
    EXPECT_FALSE(session.isNull());
    processEvents();
    EXPECT_TRUE(session.isNull());
    EXPECT_EQ(server()->userSessionPool()->findByUserSessionIdHash(hash), nullptr);

    const auto events = eventsOf<UserSessionDeletedEvent>(other);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).userSessionIdHash(), hash);

    // The id hash names the session in the log, never the id.
    EXPECT_TRUE(log.contains(QString::fromLatin1(hash.toHex())));
    EXPECT_FALSE(log.contains(QString::fromLatin1(id.toHex())));
    EXPECT_FALSE(log.contains(QString::fromLatin1(id.toBase64())));

    // Gone the second time: nothing to do, and no error.
    EXPECT_EQ(deleteSession(m_ann, hash).errorCode(), 0);
    // An empty hash matches no session either and is likewise answered with code 0.
    EXPECT_EQ(deleteSession(m_ann, QByteArray()).errorCode(), 0);

    // The session takes its connections with it.
    EXPECT_TRUE(current.connection.isNull());
    // The client learns of the closed connection only through its own socket, so this has to be
    // waited for.
    EXPECT_TRUE(waitFor([&] { return !current.client->isConnected(); }));
    EXPECT_TRUE(other.client->isConnected());
}

// The refused requesters come first and all aim at the same session, as the administrator's
// request at the end destroys it.
TEST_F(UserSessionHandlersTest, AnotherUsersSessionIsEndedOnlyByAnActiveAdministrator)
{
    // Bob listens from the start, so an event sent for a refused request would raise the count of
    // one expected at the end.
    const LoggedInClient bob = listeningClient(m_bob);
    QPointer<UserSession> bobPhone = createSession(m_bob, ClientType::iOS, QStringLiteral("token"));
    const qint64 suspendedAdmin = insertUser(QStringLiteral("former root"), true).userId();
    User suspended = engine()->userEngine()->userByUserId(suspendedAdmin);
    // The update takes a whole user, so the other fields are carried over and only the status
    // changes. The administrator flag stays true: the refusal must come from the suspension and
    // not from a missing right.
    EXPECT_FALSE(engine()
                     ->userEngine()
                     ->updateUser(User(suspended.userId(), suspended.userName(), suspended.passwordHash(),
                                       UserStatus::Suspended, true, suspended.properties(),
                                       suspended.createdUtcMillis(), suspended.lastModifiedUtcMillis()))
                     .isRefused());
    finishTurn();
    const QByteArray hash = bobPhone->userSessionIdHash();

    struct Case {
        const char *name;
        qint64 requester;
    };
    const QList<Case> refusals = {
        {"a user", m_ann},
        {"a suspended administrator", suspendedAdmin},
        {"a user that does not exist", 777777},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        // A new capture for each requester, so that the single warning expected below is that
        // requester's own.
        const LogCapture log(QtWarningMsg);
        const ResponseError error = deleteSession(c.requester, hash);
        EXPECT_EQ(error.errorCode(), 1);
        EXPECT_EQ(error.errorText(), QStringLiteral("Permission denied."));
        EXPECT_EQ(
            log.messages().filter(QStringLiteral("Permission denied, operation 'DeleteUserSessionRequest'")).size(), 1);
        // Without this the check below would prove nothing, as even an ended session lives until
        // events are processed.
        processEvents();
        EXPECT_FALSE(bobPhone.isNull());
    }

    // The same hash now works, so the refusals above were due to the requester and not to the
    // session.
    EXPECT_EQ(deleteSession(m_root, hash).errorCode(), 0);
    processEvents();
    EXPECT_TRUE(bobPhone.isNull());
    const auto events = eventsOf<UserSessionDeletedEvent>(bob);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).userSessionIdHash(), hash);
}

// Each request of a session's own settings and sessions comes back from its handler over the connection.
TEST_F(UserSessionHandlersTest, EveryRequestIsAnsweredOverTheConnection)
{
    const LoggedInClient ann = loggedInClient(m_ann, ClientType::Android);
    // Each answer has a type of its own; wrapping the calls as functions that return bool lets
    // them share one list.
    const QList<std::pair<const char *, std::function<bool()>>> cases = {
        {"encryption key",
         [&] {
             return call<SetPushNotificationEncryptionKeyResponse>(
                        ann, SetPushNotificationEncryptionKeyRequest(21, QByteArray(32, 'k')))
                 != nullptr;
         }},
        {"push options",
         [&] {
             return call<SetUserPushNotificationOptionsResponse>(
                        ann, SetUserPushNotificationOptionsRequest(22, UserPushNotificationOptions()))
                 != nullptr;
         }},
        {"idle state", [&] { return call<SetIdleStateResponse>(ann, SetIdleStateRequest(23, true)) != nullptr; }},
        {"presence status",
         [&] {
             return call<SetPresenceStatusResponse>(ann, SetPresenceStatusRequest(24, PresenceStatus::Away)) != nullptr;
         }},
        {"device token",
         [&] { return call<SetClientDeviceTokenResponse>(ann, SetClientDeviceTokenRequest(25, "t")) != nullptr; }},
        {"firebase options", [&] { return call<FirebaseOptionsResponse>(ann, FirebaseOptionsRequest(26)) != nullptr; }},
        {"presence statuses",
         [&] { return call<PresenceStatusesResponse>(ann, PresenceStatusesRequest(27, {})) != nullptr; }},
        {"session list",
         [&] { return call<UserSessionInfosResponse>(ann, UserSessionInfosRequest(28, m_ann)) != nullptr; }},
        {"session end",
         [&] {
             // This hash belongs to no session, so ann's own session and connection stay and the
             // answer can arrive.
             return call<DeleteUserSessionResponse>(ann, DeleteUserSessionRequest(29, QByteArray(16, 'u'))) != nullptr;
         }},
    };
    for (const auto &[name, answered] : cases) {
        SCOPED_TRACE(name);
        // EXPECT lets the loop go on, so one missing answer does not hide the others.
        EXPECT_TRUE(answered());
    }
}

} // namespace
