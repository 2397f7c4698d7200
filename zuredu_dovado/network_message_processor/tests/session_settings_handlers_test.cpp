/*
 * Checks the handlers through which a session sets its push key, push options, idleness, presence
 * status and device token, and those that answer presence statuses and Firebase options. Requests
 * go through the fixture's answer, which starts the processor's handler for a user and session id
 * and returns its typed response. The effects are then read from the session object, the log, or
 * the events a listening client received. Effects on other sessions may come on a later turn, so
 * tests call processEvents, or eventsOf which does it too, before they look.
 */
#include "session_handler_fixture.h"

#include "custom_push_options.h"
#include "firebase_options_request.h"
#include "firebase_options_response.h"
#include "log_capture.h"
#include "presence_status_changed_event.h"
#include "presence_statuses_request.h"
#include "presence_statuses_response.h"
#include "server_property_engine.h"
#include "server_push_notification_options.h"
#include "set_client_device_token_request.h"
#include "set_idle_state_request.h"
#include "set_presence_status_request.h"
#include "set_push_notification_encryption_key_request.h"
#include "set_user_push_notification_options_request.h"
#include "user.h"
#include "user_engine.h"
#include "user_session_deleted_event.h"
#include "user_session_pool.h"

#include <QPointer>
#include <QSignalSpy>

#include <functional>

using namespace client_server_protocol;

namespace {

// Lets the tests ask for and spell out presence statuses as whole maps, so a user too many fails a
// comparison just as a missing one does.
class SessionSettingsHandlersTest : public SharedRoomSessionFixture
{
protected:
    QMap<qint64, PresenceStatus> presenceStatuses(qint64 userId, const FlatSet<qint64> &userIds)
    {
        // The session id is a filler taken from no session: the answer depends on the user id
        // alone. That allows asking on behalf of users who are offline or do not exist.
        const auto response =
            answer<PresenceStatusesResponse>(userId, QByteArray(32, 'x'), PresenceStatusesRequest(14, userIds));
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. A
        // missing response is noted as a failure and becomes an empty map, so nothing is read
        // through null.
        EXPECT_NE(response, nullptr);
        return response ? response->presenceStatuses() : QMap<qint64, PresenceStatus>();
    }

    // The map is ordered by user id, so the order of the pairs does not matter; an id given twice
    // keeps its last status.
    static QMap<qint64, PresenceStatus> statuses(std::initializer_list<std::pair<qint64, PresenceStatus::Value>> pairs)
    {
        QMap<qint64, PresenceStatus> map;
        for (const auto &[userId, status] : pairs)
            map.insert(userId, PresenceStatus(status));
        return map;
    }
};

TEST_F(SessionSettingsHandlersTest, APushEncryptionKeyIsTakenOnlyWithThirtyTwoBytes)
{
    const LoggedInClient ann = loggedInClient(m_ann, ClientType::Android);
    const QByteArray key(32, '\x5a');
    ASSERT_EQ(answer<SetPushNotificationEncryptionKeyResponse>(ann, SetPushNotificationEncryptionKeyRequest(1, key))
                  ->error()
                  .errorCode(),
              0);
    // This key is the base for the rejected lengths below: it must still be there after each of
    // them.
    EXPECT_EQ(ann.session->pushNotificationEncryptionKey(), key);

    // 31 and 33 enclose the one accepted length. Size 0 shows that an empty key is refused like
    // the others and does not clear the stored one.
    for (const qsizetype size : {0, 16, 31, 33, 64}) {
        SCOPED_TRACE(size);
        // Made anew in each round, so a warning from the round before cannot satisfy the check.
        // For size 31 the text looked for is "31 bytes instead of 32".
        LogCapture log(QtWarningMsg);
        // The filler byte differs from that of the accepted key, so even a key stored cut or
        // padded would be noticed.
        const auto response = answer<SetPushNotificationEncryptionKeyResponse>(
            ann, SetPushNotificationEncryptionKeyRequest(2, QByteArray(size, '\x11')));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 1);
        EXPECT_EQ(response->error().errorText(),
                  QStringLiteral("The push notification encryption key must be 32 bytes long, not %1.").arg(size));
        EXPECT_EQ(ann.session->pushNotificationEncryptionKey(), key);
        EXPECT_TRUE(log.contains(QStringLiteral("%1 bytes instead of 32").arg(size)));
    }
}

TEST_F(SessionSettingsHandlersTest, PushOptionsGoToTheSession)
{
    const LoggedInClient ann = loggedInClient(m_ann, ClientType::iOS);
    const UserPushNotificationOptions options(false, {PresenceStatus::Away, PresenceStatus::Sleeping});
    const auto response =
        answer<SetUserPushNotificationOptionsResponse>(ann, SetUserPushNotificationOptionsRequest(3, options));
    ASSERT_NE(response, nullptr);
    // The response has to carry the id of its request, here 3.
    EXPECT_EQ(response->requestId(), 3u);
    EXPECT_EQ(response->error().errorCode(), 0);
    EXPECT_EQ(ann.session->userPushNotificationOptions(), options);
}

// A request whose session ended after the processor found it is answered as done and changes nothing; only the
// two push settings note the missing session.
TEST_F(SessionSettingsHandlersTest, TheSettersAnswerDoneWithoutASession)
{
    // The response types differ from case to case, so each case wraps its own request and reduces
    // the response to the error, which lets one loop check them all.
    struct Case {
        const char *name;
        std::function<ResponseError()> send;
        bool logsMissingSession;
    };
    // Has the length of the other filler id but belongs to no session; ann is not logged in until
    // the loop is over.
    const QByteArray gone(32, 'g');
    // The lambdas hold references to locals of this test, so they may only run while it does, as
    // in the loop below.
    const QList<Case> cases = {
        {"encryption key",
         [&] {
             return answer<SetPushNotificationEncryptionKeyResponse>(
                        m_ann, gone, SetPushNotificationEncryptionKeyRequest(1, QByteArray(32, 'k')))
                 ->error();
         },
         true},
        {"push options",
         [&] {
             return answer<SetUserPushNotificationOptionsResponse>(
                        m_ann, gone, SetUserPushNotificationOptionsRequest(2, UserPushNotificationOptions()))
                 ->error();
         },
         true},
        {"idle state", [&] { return answer<SetIdleStateResponse>(m_ann, gone, SetIdleStateRequest(3, true))->error(); },
         false},
        {"presence status",
         [&] {
             return answer<SetPresenceStatusResponse>(m_ann, gone,
                                                      SetPresenceStatusRequest(4, PresenceStatus::Sleeping))
                 ->error();
         },
         false},
        {"device token",
         [&] {
             return answer<SetClientDeviceTokenResponse>(m_ann, gone, SetClientDeviceTokenRequest(5, "token"))->error();
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case keeps the messages apart. Comparing with the flag checks both ways:
        // the last three cases fail if they do log the missing session.
        LogCapture log(QtCriticalMsg);
        EXPECT_EQ(c.send().errorCode(), 0);
        EXPECT_EQ(log.contains(QStringLiteral("UserSession not found")), c.logsMissingSession);
    }
    // The chosen status was not kept for later either.
    const LoggedInClient ann = loggedInClient(m_ann);
    processEvents();
    // Had the requests left something behind for the user, the new session would show it: Sleeping
    // from the presence case, or Away from the idle case. Available means neither was kept.
    EXPECT_EQ(presenceStatuses(m_ann, {m_ann}), statuses({{m_ann, PresenceStatus::Available}}));
}

TEST_F(SessionSettingsHandlersTest, IdlenessAndTheChosenStatusReachTheRoomMatesOnly)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient dan = listeningClient(m_dan);
    const LoggedInClient root = listeningClient(m_root);
    // The result is dropped on purpose. The call runs deferred work and waits until bob has
    // received what the logins caused, so the counts taken next do not miss late login events.
    eventsOf<PresenceStatusChangedEvent>(bob);
    // Received messages pile up in the client and are not removed by reading, so each later check
    // counts from these starting values.
    const qsizetype bobBefore = eventsOf<PresenceStatusChangedEvent>(bob).size();
    const qsizetype danBefore = eventsOf<PresenceStatusChangedEvent>(dan).size();
    const qsizetype rootBefore = eventsOf<PresenceStatusChangedEvent>(root).size();

    QSignalSpy idleChanges(ann.session, &UserSession::idleStateChanged);
    ASSERT_EQ(answer<SetIdleStateResponse>(ann, SetIdleStateRequest(1, true))->error().errorCode(), 0);
    // Setting the same idle state again is answered as done but changes nothing: the signal count
    // stays at 1, and bob gets one event, not two.
    ASSERT_EQ(answer<SetIdleStateResponse>(ann, SetIdleStateRequest(2, true))->error().errorCode(), 0);
    EXPECT_EQ(idleChanges.count(), 1);
    EXPECT_TRUE(ann.session->isIdle());

    // Skipping the first bobBefore events leaves only those caused by ann's requests.
    auto bobEvents = eventsOf<PresenceStatusChangedEvent>(bob).mid(bobBefore);
    ASSERT_EQ(bobEvents.size(), 1);
    EXPECT_EQ(bobEvents.at(0).presenceStatuses(), statuses({{m_ann, PresenceStatus::Away}}));

    // Ann is still idle here, so this also shows that the chosen status wins over the Away that
    // idleness gave her.
    ASSERT_EQ(answer<SetPresenceStatusResponse>(ann, SetPresenceStatusRequest(3, PresenceStatus::BusyWorking))
                  ->error()
                  .errorCode(),
              0);
    // Counted from the same start as before, so the Away event is still at index 0 and the new one
    // is at index 1.
    bobEvents = eventsOf<PresenceStatusChangedEvent>(bob).mid(bobBefore);
    ASSERT_EQ(bobEvents.size(), 2);
    EXPECT_EQ(bobEvents.at(1).presenceStatuses(), statuses({{m_ann, PresenceStatus::BusyWorking}}));
    // Asking for the status must agree with what the event told.
    EXPECT_EQ(presenceStatuses(m_bob, {m_ann}), statuses({{m_ann, PresenceStatus::BusyWorking}}));

    // The administrator hears of everybody, the user outside ann's rooms of nobody.
    EXPECT_EQ(eventsOf<PresenceStatusChangedEvent>(root).size() - rootBefore, 2);
    // An equal count proves silence only because eventsOf first waits for its marker, sent behind
    // everything else; without it, an event still on its way would go unnoticed.
    EXPECT_EQ(eventsOf<PresenceStatusChangedEvent>(dan).size(), danBefore);
}

TEST_F(SessionSettingsHandlersTest, PresenceStatusesCoverTheUsersTheRequesterMaySee)
{
    // Bob is the only user logged in, which is why he is Available in the expected maps and the
    // others are Offline.
    const LoggedInClient bob = loggedInClient(m_bob);
    processEvents();
    const qint64 unknown = 999999;
    struct Case {
        const char *name;
        qint64 requester;
        FlatSet<qint64> asked;
        QMap<qint64, PresenceStatus> expected;
    };
    // An empty set asks for everyone the requester may see, himself included. A set with names is
    // only filtered: ann naming five ids gets back herself and bob, and when she names dan and bob
    // she gets bob alone, without herself. Ids that are hidden or unknown are left out without an
    // error.
    const QList<Case> cases = {
        {"nobody named, no rooms: oneself", m_dan, {}, statuses({{m_dan, PresenceStatus::Offline}})},
        {"nobody named: room mates and oneself",
         m_ann,
         {},
         statuses({{m_ann, PresenceStatus::Offline}, {m_bob, PresenceStatus::Available}})},
        {"named inside and outside the rooms",
         m_ann,
         {m_ann, m_bob, m_dan, m_root, unknown},
         statuses({{m_ann, PresenceStatus::Offline}, {m_bob, PresenceStatus::Available}})},
        {"oneself not named", m_ann, {m_dan, m_bob}, statuses({{m_bob, PresenceStatus::Available}})},
        {"administrator: everybody",
         m_root,
         {},
         statuses({{m_ann, PresenceStatus::Offline},
                   {m_bob, PresenceStatus::Available},
                   {m_dan, PresenceStatus::Offline},
                   {m_root, PresenceStatus::Offline}})},
        {"administrator naming an unknown id", m_root, {m_dan, unknown}, statuses({{m_dan, PresenceStatus::Offline}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presenceStatuses(c.requester, c.asked), c.expected);
    }

    // A suspended administrator is no administrator: he sees himself and his room mates, as every user does.
    const User root = engine()->userEngine()->userByUserId(m_root);
    // Everything is copied from the stored user, the administrator flag still true, except for the
    // status and a modification time one millisecond later. Any change in what root sees therefore
    // comes from the suspension.
    ASSERT_FALSE(engine()
                     ->userEngine()
                     ->updateUser(User(root.userId(), root.userName(), root.passwordHash(), UserStatus::Suspended, true,
                                       root.properties(), root.createdUtcMillis(), root.lastModifiedUtcMillis() + 1))
                     .isRefused());
    // Root is in no room, so of the four users he saw above only he himself remains.
    EXPECT_EQ(presenceStatuses(m_root, {}), statuses({{m_root, PresenceStatus::Offline}}));

    // Capturing starts just before the request, so the single message compared is the one this
    // request logs. An unknown requester still gets a response, with an empty map.
    LogCapture log(QtCriticalMsg);
    EXPECT_TRUE(presenceStatuses(unknown, {}).isEmpty());
    EXPECT_EQ(log.single(), QStringLiteral("User not found by userId=999999."));
}

// A device token names one device. The user's own other sessions on it are left over and end, whatever their
// client; another user's session there loses the token but goes on.
TEST_F(SessionSettingsHandlersTest, ATakenDeviceTokenLeavesEveryOtherSession)
{
    // The listening client makes the request and later receives the deletion events. It starts
    // without the token "phone", which three other sessions hold: two of ann's and one of bob's.
    const LoggedInClient ann = listeningClient(m_ann, ClientType::Android);
    // A QPointer turns null when its object is destroyed, so the checks can tell an ended session
    // from a living one without touching freed memory.
    QPointer<UserSession> annOld = createSession(m_ann, ClientType::Android, QStringLiteral("phone"));
    QPointer<UserSession> annDesktop = createSession(m_ann, ClientType::Windows, QStringLiteral("phone"));
    QPointer<UserSession> annTablet = createSession(m_ann, ClientType::iOS, QStringLiteral("tablet"));
    QPointer<UserSession> annUntokened = createSession(m_ann, ClientType::iOS);
    QPointer<UserSession> bobOld = createSession(m_bob, ClientType::Android, QStringLiteral("phone"));
    // The hashes are copied now because the two sessions will be gone when the events are
    // compared.
    const QByteArray oldHash = annOld->userSessionIdHash();
    const QByteArray desktopHash = annDesktop->userSessionIdHash();
    // Settles the work left from creating the sessions. The spy is made only afterwards, so it
    // counts just what the request causes.
    processEvents();
    QSignalSpy bobTokenChanges(bobOld.data(), &UserSession::clientDeviceTokenChanged);

    const auto response = answer<SetClientDeviceTokenResponse>(ann, SetClientDeviceTokenRequest(1, "phone"));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorCode(), 0);
    // The requester's own token is set by the time the handler has answered, before any later
    // turn.
    EXPECT_EQ(ann.session->clientDeviceToken(), QStringLiteral("phone"));
    // The ends come on a later turn.
    EXPECT_FALSE(annOld.isNull());

    processEvents();
    EXPECT_TRUE(annOld.isNull());
    // Windows is ended like Android: for the user's own sessions only the token counts, not the
    // client type.
    EXPECT_TRUE(annDesktop.isNull());
    // Another token, or none as for annUntokened, is no match. ASSERT is used where the pointer is
    // followed on the next line.
    ASSERT_FALSE(annTablet.isNull());
    EXPECT_EQ(annTablet->clientDeviceToken(), QStringLiteral("tablet"));
    EXPECT_FALSE(annUntokened.isNull());
    ASSERT_FALSE(bobOld.isNull());
    EXPECT_TRUE(bobOld->clientDeviceToken().isEmpty());
    // One signal: the token is cleared in a single change and not touched again.
    EXPECT_EQ(bobTokenChanges.count(), 1);

    QList<QByteArray> deletedHashes;
    for (const auto &event : eventsOf<UserSessionDeletedEvent>(ann))
        deletedHashes.append(event.userSessionIdHash());
    // The order in which the two sessions end is not part of the rule, so both lists are sorted
    // before comparing. Equal lists also show that no third deletion was announced to ann.
    std::sort(deletedHashes.begin(), deletedHashes.end());
    QList<QByteArray> expectedHashes = {oldHash, desktopHash};
    std::sort(expectedHashes.begin(), expectedHashes.end());
    EXPECT_EQ(deletedHashes, expectedHashes);
}

TEST_F(SessionSettingsHandlersTest, AnEmptyDeviceTokenClearsOnlyTheRequestersOwn)
{
    const LoggedInClient ann = loggedInClient(m_ann, ClientType::Android);
    ann.session->setClientDeviceToken(QStringLiteral("phone"));
    // These sessions have an empty token, just what the requester is about to set. If empty tokens
    // were matched like real ones, this session would end as a leftover of the same device.
    QPointer<UserSession> annUntokened = createSession(m_ann, ClientType::Android);
    QPointer<UserSession> bobUntokened = createSession(m_bob, ClientType::iOS);

    ASSERT_EQ(answer<SetClientDeviceTokenResponse>(ann, SetClientDeviceTokenRequest(1, QString()))->error().errorCode(),
              0);
    // Ends come on a later turn, so without this the checks that the sessions survive would pass
    // too early and prove nothing.
    processEvents();
    EXPECT_TRUE(ann.session->clientDeviceToken().isEmpty());
    EXPECT_FALSE(annUntokened.isNull());
    EXPECT_FALSE(bobUntokened.isNull());
}

TEST_F(SessionSettingsHandlersTest, FirebaseOptionsAreTheCustomAndroidProjectsWhenInUse)
{
    const LoggedInClient ann = loggedInClient(m_ann, ClientType::Android);
    // Each field has its own text, so a mixed-up one would show. The expected answer is built from
    // the first three only; the private key and the fields around it are not in it.
    const CustomPushOptionsForAndroid android(QStringLiteral("project"), QStringLiteral("app"), QStringLiteral("key"),
                                              QStringLiteral("private key id"), QStringLiteral("private key"),
                                              QStringLiteral("mail"), QStringLiteral("uri"));
    struct Case {
        const char *name;
        bool useCustom;
        FirebaseOptions expected;
    };
    const QList<Case> cases = {
        {"custom options off", false, FirebaseOptions()},
        {"custom options on", true,
         FirebaseOptions(QStringLiteral("project"), QStringLiteral("app"), QStringLiteral("key"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The Android options are stored in both rounds and only the switch differs. With it off
        // the answer must equal default options although a project is stored.
        engine()->serverPropertyEngine()->setServerPushNotificationOptions(
            ServerPushNotificationOptions(true, true, c.useCustom, false, android, CustomPushOptionsForIOS()));
        const auto response = answer<FirebaseOptionsResponse>(ann, FirebaseOptionsRequest(7));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->requestId(), 7u);
        EXPECT_EQ(response->firebaseOptions(), c.expected);
    }
}

} // namespace
