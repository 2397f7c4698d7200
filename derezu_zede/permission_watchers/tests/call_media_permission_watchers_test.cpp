/*
 * Checks who may call, share a screen, send nudges and use the intercom, and that the filter for
 * intercom summaries agrees with the watchers. SetUp fills the cache with users, rooms and
 * memberships whose restrictions contradict each other on purpose, so that each case shows which
 * level wins. The table tests pass deferred decisions to check, which runs them one by one. The
 * later tests keep watchers or a listener connected, change the data through the engine and count
 * signals or read the filtered result. Memberships and permissions that a test changes belong to
 * its own fixture instance.
 */
#include "watcher_fixture.h"
#include "log_capture.h"

#include "call_media_permission_watchers.h"
#include "effective_permissions_cache.h"
#include "permission_watcher_util.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The population:
//   pub    public, the room denies screen sharing: alice (personally granted screen sharing, denied nudges), bob,
//          mod (moderator; the room's restriction does not bind him), admin, suspended;
//   quiet  public, the room denies the intercom: alice;
//   mute   public, the room denies talking into the intercom: alice;
//   chat   private: alice, bob;  chatS  private: alice, suspended;  chatA  private: alice, admin.
// outsider and outsiderAdmin belong to no room.
class CallMediaPermissionWatchersTest : public WatcherFixture
{
protected:
    // Holds the decision as a function, so the watcher is built only when check reaches the row
    // and a failure is reported under that row's name.
    struct Case {
        const char *name;
        std::function<Permission()> decide;
        bool granted;
    };

    void SetUp() override
    {
        EngineFixture::SetUp();
        alice = insertUser(QStringLiteral("alice")).userId();
        bob = insertUser(QStringLiteral("bob")).userId();
        mod = insertUser(QStringLiteral("mod")).userId();
        admin = insertUser(QStringLiteral("admin"), true).userId();
        suspended = insertUserWith(QStringLiteral("suspended"), UserStatus::Suspended, false);
        outsider = insertUser(QStringLiteral("outsider")).userId();
        outsiderAdmin = insertUser(QStringLiteral("outsiderAdmin"), true).userId();

        // Fields that the builder is not told about stay undecided rather than denied: bob may
        // still send nudges in this room.
        pub = insertRoomWith(RoomType::Public,
                             RoomPermissions::Builder().canShareScreen(PermissionState::Denied).build());
        // The two personal entries pull in opposite directions. The grant gives alice what the
        // room denies, and the denial takes away nudges, which bob has in the same room.
        addMember(alice, pub, false,
                  RoomPermissions::Builder()
                      .canShareScreen(PermissionState::Granted)
                      .canSendNudge(PermissionState::Denied)
                      .build());
        addMember(bob, pub);
        // Even his personal set denies everything, yet the screen sharing case expects a grant.
        // Neither the room's nor the personal denials may bind a moderator.
        addMember(mod, pub, true, RoomPermissions::allDenied());
        addMember(admin, pub);
        addMember(suspended, pub);

        quiet = insertRoomWith(RoomType::Public,
                               RoomPermissions::Builder().canUseIntercom(PermissionState::Denied).build());
        addMember(alice, quiet);
        // Unlike the denial in quiet, which takes all four intercom rights away, this one takes
        // only talking and leaves listening.
        mute = insertRoomWith(RoomType::Public,
                              RoomPermissions::Builder().canIntercomTalk(PermissionState::Denied).build());
        addMember(alice, mute);

        // A private room ignores its own restrictions and its members' personal permissions.
        chat = insertRoomWith(RoomType::Private, RoomPermissions::allDenied());
        addMember(alice, chat, false, RoomPermissions::allDenied());
        addMember(bob, chat);
        // Differs from chat in the state of the partner: alice is active, so a refused call here
        // can only come from the other side.
        chatS = insertRoomWith(RoomType::Private, RoomPermissions());
        addMember(alice, chatS);
        addMember(suspended, chatS);
        // Pairs alice with an administrator, who keeps his permissions when the basic set for
        // private rooms is cut. That lets a test restrict one side of the chat alone.
        chatA = insertRoomWith(RoomType::Private, RoomPermissions());
        addMember(alice, chatA);
        addMember(admin, chatA);
    }

    // Stores the room through the DAO and not through the engine, which is enough while no watcher
    // exists yet. The restrictions travel inside the room's properties.
    qint64 insertRoomWith(const RoomType &type, const RoomPermissions &restrictions)
    {
        RoomProperties properties;
        properties.setSpecificRoomPermissions(restrictions);
        const qint64 id = m_cache->roomDao()->nextRoomId();
        m_cache->roomDao()->insertOrReplaceRoom(Room(id, type, QString(), properties, 100, 200));
        return id;
    }

    // The moderator flag and the personal permissions belong to the membership, so the same user
    // can have different ones in each room. The default personal set decides nothing and leaves
    // the answer to the other levels.
    void addMember(qint64 userId, qint64 roomId, bool isModerator = false,
                   const RoomPermissions &personal = RoomPermissions())
    {
        UserToRoomRelationProperties properties;
        properties.setIsModerator(isModerator);
        properties.setPersonalRoomPermissions(personal);
        m_cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
            UserToRoomRelation(userId, roomId, properties));
    }

    // Through the engine, so that kept watchers hear of it.
    void setBasicPrivateRoomPermissions(const RoomPermissions &permissions)
    {
        // Hands over a complete set, not a difference. The tests therefore start each one from
        // allGranted and deny a single field or two; what an earlier call denied is granted again
        // unless it is repeated.
        m_engine->serverPropertyEngine()->setBasicPrivateRoomPermissions(permissions);
    }

    template <typename Watcher>
    std::function<Permission()> decide(qint64 roomId, qint64 requester)
    {
        // Copies the ids but keeps a pointer to the fixture, so the function must be run within
        // the same test. The watcher is a temporary that lives for one decision.
        return [=, this] { return Watcher(roomId, requester, m_engine).permission(); };
    }

    static void check(const QList<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const Permission actual = c.decide();
            EXPECT_EQ(actual.isGranted(), c.granted);
            // Nothing in this family explains itself.
            EXPECT_TRUE(actual.explanation().isEmpty()) << actual.explanation().toStdString();
        }
    }

    // Puts the same rooms into all four sets, so any difference between the sets after filtering
    // comes from the rights. The first set is for receiving audio, the second for streaming it,
    // and the last two are for the camera.
    static UserIntercomSummary summary(qint64 userId, const FlatSet<qint64> &rooms)
    {
        return UserIntercomSummary(userId, rooms, rooms, rooms, rooms);
    }

    qint64 alice = 0, bob = 0, mod = 0, admin = 0, suspended = 0, outsider = 0, outsiderAdmin = 0;
    qint64 pub = 0, quiet = 0, mute = 0, chat = 0, chatS = 0, chatA = 0;
    // Used both as a room id and as a user id, so no inserted row of either kind may ever get this
    // number.
    static constexpr qint64 Unknown = 999999;
};

} // namespace

TEST_F(CallMediaPermissionWatchersTest, Call)
{
    using W = CanCallPermissionWatcher;
    // Created before the table so that it covers every decision in it. Unknown and negative ids
    // have to end in a plain denial, without a critical log message.
    const LogCapture log(QtCriticalMsg);
    // A call needs both listening and talking: in mute alice may listen, and the call is still
    // refused. In a private room the partner is asked as well, so chatS refuses alice because of
    // the suspended user, while pub grants her although he is a member there too.
    check({
        {"member of a public room", decide<W>(pub, alice), true},
        // A public room asks only the caller, although the suspended member there can hear nothing.
        {"public room, whatever the others may", decide<W>(pub, bob), true},
        {"member admin", decide<W>(pub, admin), true},
        {"suspended member", decide<W>(pub, suspended), false},
        {"outsider", decide<W>(pub, outsider), false},
        {"admin outside the room", decide<W>(pub, outsiderAdmin), false},
        {"room without intercom", decide<W>(quiet, alice), false},
        {"room where nobody may talk", decide<W>(mute, alice), false},
        {"private chat", decide<W>(chat, alice), true},
        {"private chat, other side", decide<W>(chat, bob), true},
        {"private chat with a suspended user", decide<W>(chatS, alice), false},
        {"unknown room", decide<W>(Unknown, alice), false},
        {"negative room id", decide<W>(-1, alice), false},
        {"unknown requester", decide<W>(pub, Unknown), false},
    });
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST_F(CallMediaPermissionWatchersTest, PrivateCallNeedsTheOtherSideToListenAndTalk)
{
    // The administrator keeps every permission; his partner loses talking in private rooms.
    setBasicPrivateRoomPermissions(
        RoomPermissions::Builder(RoomPermissions::allGranted()).canIntercomTalk(PermissionState::Denied).build());
    // With talking denied, the administrator fails only because of alice, and alice fails because
    // of herself. Her listening row stays granted, which shows that just the one field was lost,
    // and the pub row that public rooms are untouched.
    check({
        {"admin calls a partner who may not talk", decide<CanCallPermissionWatcher>(chatA, admin), false},
        {"the partner calls", decide<CanCallPermissionWatcher>(chatA, alice), false},
        {"the partner listens", decide<IntercomListenPermissionWatcher>(chatA, alice), true},
        {"public rooms keep their own basic set", decide<CanCallPermissionWatcher>(pub, alice), true},
    });
    // The new set gives talking back and denies listening, so the administrator's call now fails
    // on the other half of the condition.
    setBasicPrivateRoomPermissions(
        RoomPermissions::Builder(RoomPermissions::allGranted()).canIntercomListen(PermissionState::Denied).build());
    check({{"admin calls a partner who may not listen", decide<CanCallPermissionWatcher>(chatA, admin), false}});
}

TEST_F(CallMediaPermissionWatchersTest, ScreenAndNudge)
{
    using Screen = ShareScreenPermissionWatcher;
    using Nudge = CanSendNudgePermissionWatcher;
    // The screen rows for pub rank the levels: the room's denial decides for bob, alice's personal
    // grant overrides it, and mod is above it. An administrator still has to be a member, as the
    // refusal of outsiderAdmin shows.
    check({
        {"screen, personal grant over the room's restriction", decide<Screen>(pub, alice), true},
        {"screen, the room's restriction", decide<Screen>(pub, bob), false},
        {"screen, moderator above the room's restriction", decide<Screen>(pub, mod), true},
        {"screen, member admin", decide<Screen>(pub, admin), true},
        {"screen, admin outside the room", decide<Screen>(pub, outsiderAdmin), false},
        {"screen, suspended member", decide<Screen>(pub, suspended), false},
        {"screen, private chat", decide<Screen>(chat, alice), true},
        {"screen, unknown room", decide<Screen>(-7, alice), false},
        {"nudge, personally denied", decide<Nudge>(pub, alice), false},
        {"nudge, member", decide<Nudge>(pub, bob), true},
        {"nudge, personal denial does not reach a private chat", decide<Nudge>(chat, alice), true},
        {"nudge, outsider", decide<Nudge>(pub, outsider), false},
        {"nudge, unknown requester", decide<Nudge>(pub, -2), false},
    });
}

TEST_F(CallMediaPermissionWatchersTest, Intercom)
{
    using Listen = IntercomListenPermissionWatcher;
    using Talk = IntercomTalkPermissionWatcher;
    using Watch = IntercomWatchVideoPermissionWatcher;
    using Stream = IntercomStreamVideoPermissionWatcher;
    // In quiet only canUseIntercom is denied, yet all four watchers refuse, so that field is a
    // condition for each of the others. In mute the denial of talking does not spread to
    // listening.
    check({
        {"listen", decide<Listen>(pub, alice), true},
        {"talk", decide<Talk>(pub, alice), true},
        {"watch", decide<Watch>(pub, alice), true},
        {"stream", decide<Stream>(pub, alice), true},
        {"listen, no intercom", decide<Listen>(quiet, alice), false},
        {"talk, no intercom", decide<Talk>(quiet, alice), false},
        {"watch, no intercom", decide<Watch>(quiet, alice), false},
        {"stream, no intercom", decide<Stream>(quiet, alice), false},
        {"listen where talking is denied", decide<Listen>(mute, alice), true},
        {"talk where talking is denied", decide<Talk>(mute, alice), false},
        {"listen, outsider", decide<Listen>(pub, outsider), false},
        {"stream, suspended member", decide<Stream>(pub, suspended), false},
        {"watch, unknown room", decide<Watch>(Unknown, alice), false},
    });
}

TEST_F(CallMediaPermissionWatchersTest, FilterKeepsOnlyThePermittedRooms)
{
    using PermissionWatcherUtil::filterUserIntercomSummary;
    EXPECT_TRUE(filterUserIntercomSummary(m_engine, UserIntercomSummary()).isNull());

    // Every room here is permitted for its use, so the summary must come back equal. The empty
    // third set also shows that the filter only removes rooms and does not add those that alice
    // could use.
    const UserIntercomSummary permitted(alice, {pub, chat}, {chat}, {}, {pub, chatA});
    EXPECT_EQ(filterUserIntercomSummary(m_engine, permitted), permitted);

    // Mixes permitted rooms with a refused one and with ids that name no room. From all four sets
    // -1, quiet and Unknown must vanish, while mute is missing only from the second, the one for
    // streaming audio.
    const FlatSet<qint64> asked{-1, pub, quiet, mute, chat, Unknown};
    const UserIntercomSummary filtered = filterUserIntercomSummary(m_engine, summary(alice, asked));
    EXPECT_EQ(filtered,
              UserIntercomSummary(alice, {pub, mute, chat}, {pub, chat}, {pub, mute, chat}, {pub, mute, chat}));

    // Someone who is not Active keeps no room; his summary stays a summary, not the null one.
    const UserIntercomSummary none = filterUserIntercomSummary(m_engine, summary(suspended, {pub, chatS}));
    // He is a member of both rooms, so it is his status that empties the sets. The user id has to
    // survive.
    EXPECT_EQ(none, UserIntercomSummary(suspended, {}, {}, {}, {}));
    EXPECT_FALSE(none.isNull());
}

// The filter asks the watchers' rule without building them: its answer must be theirs, room by room.
TEST_F(CallMediaPermissionWatchersTest, FilterAgreesWithTheIntercomWatchers)
{
    // Splits the rights inside private rooms: without these denials, a private room would be kept
    // in all four sets or in none, and a filter that mixed up two rights could go unnoticed there.
    setBasicPrivateRoomPermissions(RoomPermissions::Builder(RoomPermissions::allGranted())
                                       .canIntercomWatchVideo(PermissionState::Denied)
                                       .canIntercomTalk(PermissionState::Denied)
                                       .build());
    const FlatSet<qint64> rooms{pub, quiet, mute, chat, chatS, chatA, Unknown};
    // Seven users, seven rooms and four rights make 196 comparisons, including users outside a
    // room and a room that does not exist.
    for (const qint64 userId : {alice, bob, mod, admin, suspended, outsider, outsiderAdmin}) {
        const UserIntercomSummary filtered =
            PermissionWatcherUtil::filterUserIntercomSummary(m_engine, summary(userId, rooms));
        // The filter has answered for all rooms in one call, while the watchers are built anew for
        // each room and right. Agreement therefore also shows that one room in the summary does
        // not influence another.
        for (const qint64 roomId : rooms) {
            SCOPED_TRACE(QStringLiteral("user %1, room %2").arg(userId).arg(roomId).toStdString());
            EXPECT_EQ(filtered.roomIdsToReceiveAudioFrom().contains(roomId),
                      IntercomListenPermissionWatcher(roomId, userId, m_engine).permission().isGranted());
            EXPECT_EQ(filtered.roomIdsToStreamAudioTo().contains(roomId),
                      IntercomTalkPermissionWatcher(roomId, userId, m_engine).permission().isGranted());
            EXPECT_EQ(filtered.roomIdsToReceiveCameraFrom().contains(roomId),
                      IntercomWatchVideoPermissionWatcher(roomId, userId, m_engine).permission().isGranted());
            EXPECT_EQ(filtered.roomIdsToStreamCameraTo().contains(roomId),
                      IntercomStreamVideoPermissionWatcher(roomId, userId, m_engine).permission().isGranted());
        }
    }
}

// The server core filters its sessions' summaries again inside its own handler of the engine's events: having
// fetched the cache before it connected, it sees the change that the event announces.
TEST_F(CallMediaPermissionWatchersTest, FilterInsideAnEngineListenerSeesTheChange)
{
    // Must stay ahead of the connect below. Qt runs directly connected slots in the order of their
    // connection, so a listener connected earlier could filter before the cache has taken in the
    // change.
    EffectivePermissionsCache::instance(m_engine);
    // Declared before the listener because the lambda writes to it by reference: the listener is
    // destroyed first, and its connection ends with it.
    UserIntercomSummary filtered;
    QObject listener;
    QObject::connect(m_engine, &Engine::engineEvent, &listener, [&](const EngineEvent &) {
        filtered = PermissionWatcherUtil::filterUserIntercomSummary(m_engine, summary(alice, {pub, chat}));
    });
    // The result is dropped on purpose. The call makes the answers from before the change get
    // computed, so that a stale one would show up in the comparison below.
    PermissionWatcherUtil::filterUserIntercomSummary(m_engine, summary(alice, {pub, chat}));

    setBasicPrivateRoomPermissions(
        RoomPermissions::Builder(RoomPermissions::allGranted()).canIntercomListen(PermissionState::Denied).build());
    // Only listening in private rooms was denied, so chat leaves the first set and stays in the
    // other three. The public room follows its own basic set and stays everywhere.
    EXPECT_EQ(filtered, UserIntercomSummary(alice, {pub}, {pub, chat}, {pub, chat}, {pub, chat}));
}

TEST_F(CallMediaPermissionWatchersTest, KeptCallWatcherFollowsTheOtherSide)
{
    CanCallPermissionWatcher watcher(chat, alice, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);
    EXPECT_TRUE(watcher.permission().isGranted());

    // Bob is suspended: the call could not be answered.
    User suspendedBob = m_engine->userEngine()->userByUserId(bob);
    // The right side is evaluated before the assignment, so the new user takes over the stored
    // name, hash and properties, and differs in status and in the last timestamp.
    suspendedBob = User(bob, suspendedBob.userName(), suspendedBob.passwordHash(), UserStatus::Suspended, false,
                        suspendedBob.properties(), suspendedBob.createdUtcMillis(), 300);
    // Checked because a refused update would leave the data as it was, and the failure would then
    // look like a missing signal.
    EXPECT_FALSE(m_engine->userEngine()->updateUser(suspendedBob).isRefused());
    // The spy's count is never reset, so the expected values are running totals: 1 after the
    // suspension, still 1 after the nudge change, 2 after the reactivation and 3 once the intercom
    // is denied.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(watcher.permission().isGranted());

    // A change elsewhere leaves the answer, and signals nothing.
    setBasicPrivateRoomPermissions(
        RoomPermissions::Builder(RoomPermissions::allGranted()).canSendNudge(PermissionState::Denied).build());
    // The watcher signals a changed answer, not changed data: nudges play no part in a call.
    EXPECT_EQ(changed.count(), 1);

    const User activeBob(bob, suspendedBob.userName(), suspendedBob.passwordHash(), UserStatus::Active, false,
                         suspendedBob.properties(), suspendedBob.createdUtcMillis(), 400);
    EXPECT_FALSE(m_engine->userEngine()->updateUser(activeBob).isRefused());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(watcher.permission().isGranted());

    // The intercom is now denied to both sides of the chat, so this refusal comes from the
    // permissions while both users are active.
    setBasicPrivateRoomPermissions(
        RoomPermissions::Builder(RoomPermissions::allGranted()).canUseIntercom(PermissionState::Denied).build());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(watcher.permission().isGranted());
}

TEST_F(CallMediaPermissionWatchersTest, KeptWatcherFollowsPersonalPermissions)
{
    // bob starts without a personal entry, so the room's denial of screen sharing applies to him.
    ShareScreenPermissionWatcher watcher(pub, bob, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);
    EXPECT_FALSE(watcher.permission().isGranted());

    UserToRoomRelation relation = m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(bob, pub);
    // Starts from the stored properties so that the rest of them, such as the moderator flag, is
    // kept. This is a local copy: it has to be put back into the relation, and the relation passed
    // to the engine, before a watcher can notice anything.
    UserToRoomRelationProperties properties = relation.properties();
    properties.setPersonalRoomPermissions(RoomPermissions::Builder().canShareScreen(PermissionState::Granted).build());
    relation.setProperties(properties);
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()->updateUserToRoomRelation(relation).isRefused());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(watcher.permission().isGranted());

    // The personal grant is part of the membership and goes with it, so the answer turns back to a
    // denial and gives the second signal.
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(bob, pub).isRefused());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(watcher.permission().isGranted());
}

TEST_F(CallMediaPermissionWatchersTest, CloneKeepsRoomAndKind)
{
    QObject owner;
    const CanSendNudgePermissionWatcher nudge(pub, alice, m_engine);
    // Belongs to owner, which deletes it at the end of the test, so it needs no smart pointer,
    // unlike the parentless clones below.
    PermissionWatcher *nudge2 = nudge.clone(&owner);
    EXPECT_EQ(nudge2->parent(), &owner);
    EXPECT_NE(dynamic_cast<CanSendNudgePermissionWatcher *>(nudge2), nullptr);
    EXPECT_FALSE(nudge2->permission().isGranted());
    // The denial alone would not prove that the room was kept, because a wrong room can be refused
    // as well. Hence the id is compared too.
    EXPECT_EQ(static_cast<RoomPermissionFieldWatcher *>(nudge2)->roomId(), pub);

    const CanCallPermissionWatcher call(chatS, alice, m_engine);
    const std::unique_ptr<PermissionWatcher> call2(call.clone(nullptr));
    EXPECT_NE(dynamic_cast<CanCallPermissionWatcher *>(call2.get()), nullptr);
    EXPECT_FALSE(call2->permission().isGranted());
    // The source is a temporary that is gone when this statement ends, so the clone must answer
    // without it.
    const std::unique_ptr<PermissionWatcher> listen(
        IntercomListenPermissionWatcher(mute, alice, m_engine).clone(nullptr));
    EXPECT_NE(dynamic_cast<IntercomListenPermissionWatcher *>(listen.get()), nullptr);
    // In mute listening is granted and talking is not, so this grant confirms both the room and
    // the kind of right.
    EXPECT_TRUE(listen->permission().isGranted());
}
