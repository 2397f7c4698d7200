/*
 * Checks how effective permissions come out of role, status, membership and the stored layers: the
 * server's basic set, the room's restrictions and the user's personal values. Tests change data
 * through the engines with small helpers, then ask EffectivePermissionsCalculator through room()
 * and global() and compare the answer with the expected set. SetUp leaves a public room holding a
 * plain member and an administrator, plus an outsider who belongs to no room. Since answers are
 * kept between questions, tests often alternate changes and questions on the same user, so that a
 * stale answer shows up as a failure. The last two tests turn to EffectivePermissionsCache itself.
 */
#include "engine_fixture.h"

#include "effective_permissions_cache.h"
#include "effective_permissions_calculator.h"
#include "engine_event.h"
#include "room_engine.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <gtest/gtest.h>

namespace {

const PermissionState G(PermissionState::Granted);
const PermissionState D(PermissionState::Denied);
const PermissionState I(PermissionState::Inherited);

// Users, rooms and memberships changed through the engine, so that every change is announced as in the server.
class EffectivePermissionsTest : public EngineFixture
{
protected:
    // The outsider is deliberately not added to the room, as the non-member cases count on that.
    // The administrator is added, because without a membership even an administrator gets nothing
    // in a room.
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_member = insertUser(QStringLiteral("member")).userId();
        m_admin = insertUser(QStringLiteral("admin"), true).userId();
        m_outsider = insertUser(QStringLiteral("outsider")).userId();
        m_room = insertRoom(QStringLiteral("public")).roomId();
        addMember(m_member, m_room);
        addMember(m_admin, m_room);
    }

    RoomPermissions room(qint64 userId, qint64 roomId)
    {
        return EffectivePermissionsCalculator::calculateRoomPermissions(userId, roomId, m_engine);
    }
    GlobalPermissions global(qint64 userId)
    {
        return EffectivePermissionsCalculator::calculateGlobalPermissions(userId, m_engine);
    }

    // Reads the stored user, hands the callback copies of status, administrator flag and
    // properties, and writes back a user made from them. A callback changes what it needs and
    // leaves the others as stored, so successive calls add up instead of resetting one another.
    void changeUser(qint64 userId, const std::function<void(UserStatus &, bool &, UserProperties &)> &change)
    {
        const User user = m_engine->userEngine()->userByUserId(userId);
        UserStatus status = user.status();
        bool isAdmin = user.isAdmin();
        UserProperties properties = user.properties();
        change(status, isAdmin, properties);
        // Id, name, password hash and both times are passed on as read. The expectation makes a
        // refused update fail here, where the cause is visible, and not just at a later
        // comparison.
        EXPECT_FALSE(m_engine->userEngine()
                         ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), status, isAdmin,
                                           properties, user.createdUtcMillis(), user.lastModifiedUtcMillis()))
                         .isRefused());
    }
    void setStatus(qint64 userId, UserStatus::Value status)
    {
        changeUser(userId, [status](UserStatus &s, bool &, UserProperties &) { s = status; });
    }
    // Replaces the personal set as a whole. Fields the caller leaves out of the builder become
    // Inherited, even if an earlier call had denied them.
    void setPersonalGlobal(qint64 userId, const GlobalPermissions &permissions)
    {
        changeUser(userId,
                   [&](UserStatus &, bool &, UserProperties &p) { p.setPersonalGlobalPermissions(permissions); });
    }
    // The membership has to exist before this is called. The callback works on a copy of the
    // properties, which is put back into the relation before the update, so the moderator flag and
    // the personal permissions can be changed independently.
    void changeMembership(qint64 userId, qint64 roomId,
                          const std::function<void(UserToRoomRelationProperties &)> &change)
    {
        UserToRoomRelation relation =
            m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId);
        UserToRoomRelationProperties properties = relation.properties();
        change(properties);
        relation.setProperties(properties);
        EXPECT_FALSE(m_engine->userToRoomRelationEngine()->updateUserToRoomRelation(relation).isRefused());
    }
    // Leaves the member's personal permissions stored. They have no effect while the flag is set
    // and count again once it is cleared.
    void setModerator(qint64 userId, qint64 roomId, bool isModerator)
    {
        changeMembership(userId, roomId, [=](UserToRoomRelationProperties &p) { p.setIsModerator(isModerator); });
    }
    void setPersonalRoom(qint64 userId, qint64 roomId, const RoomPermissions &permissions)
    {
        changeMembership(userId, roomId,
                         [&](UserToRoomRelationProperties &p) { p.setPersonalRoomPermissions(permissions); });
    }
    // Replaces the room's whole restriction set and does not merge it with the old one, so passing
    // a set with a single denial lifts the earlier ones.
    void setRoomRestrictions(qint64 roomId, const RoomPermissions &permissions)
    {
        Room changed = m_engine->roomEngine()->roomByRoomId(roomId);
        RoomProperties properties = changed.properties();
        properties.setSpecificRoomPermissions(permissions);
        changed.setProperties(properties);
        EXPECT_FALSE(m_engine->roomEngine()->updateRoom(changed).isRefused());
    }
    // The room id comes from a lookup by the two users, after the creation has been checked for
    // refusal. Both users become members through the creation, so no addMember call is needed.
    qint64 privateChat(qint64 userId, qint64 otherUserId)
    {
        EXPECT_FALSE(m_engine->roomEngine()->createPrivateRoom(userId, otherUserId).isRefused());
        return m_engine->roomEngine()->findPrivateRoomByUserIds(userId, otherUserId).roomId();
    }

    // A sparse set: screen sharing has the given state and the other fields stay Inherited, so a
    // layer built this way has no say in them.
    static RoomPermissions shareScreen(const PermissionState &state)
    {
        return RoomPermissions::Builder().canShareScreen(state).build();
    }
    // A full set, for the server's basic values and for expected results, where the remaining
    // fields must be explicit grants.
    static RoomPermissions allGrantedBut(const PermissionState &canShareScreen)
    {
        return RoomPermissions::Builder(RoomPermissions::allGranted()).canShareScreen(canShareScreen).build();
    }

    qint64 m_member = 0;
    qint64 m_admin = 0;
    qint64 m_outsider = 0;
    qint64 m_room = 0;
};

} // namespace

TEST_F(EffectivePermissionsTest, NothingStoredGrantsAMemberEverything)
{
    // Settling turns Inherited into Denied, so with no layer stored the grants must come in before
    // that step. This pins the default as open, not closed.
    EXPECT_EQ(global(m_member), GlobalPermissions::allGranted());
    EXPECT_EQ(room(m_member, m_room), RoomPermissions::allGranted());
}

// One field (screen sharing) of a plain member of a public room, with the server's basic value B, the room's
// restriction S and the member's personal value P. The rows run one after another on the same member, each
// change announced, so the kept answers must follow every layer.
TEST_F(EffectivePermissionsTest, PublicRoomLayersOfAPlainMember)
{
    // The rows below list the states in this order: server, room, member, result.
    struct Case {
        PermissionState basic, restriction, personal, expected;
    };
    // The rows amount to one rule: a basic denial is final; otherwise the personal value decides
    // unless it is Inherited, then the restriction unless it is Inherited, then the basic grant.
    // For G, D, G the room's denial is overridden by the personal grant, giving G. For D, G, G
    // neither grant lifts the server's denial, giving D.
    const Case cases[] = {
        // clang-format off
        {G, I, I, G},
        {G, D, I, D},
        {G, D, G, G}, // a personal grant gives back what the room took away
        {G, G, I, G},
        {D, I, G, D}, // but not what the server denies
        {D, G, G, D},
        {D, G, I, D}, // a room cannot grant
        {D, I, I, D},
        {G, I, D, D},
        {G, G, D, D},
        {G, D, D, D},
        {D, D, D, D},
        {G, G, G, G},
        // clang-format on
    };
    // Neighbouring rows often differ in one layer only. From the first to the second just the
    // restriction changes and the result goes from G to D; from the second to the third just the
    // personal value changes and it returns to G. An answer kept from the row before would fail.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("B %1, S %2, P %3")
                         .arg(c.basic.name(), c.restriction.name(), c.personal.name())
                         .toStdString());
        // All three layers are written before the question is asked, so nothing of the previous
        // row is left in them and the order of the writes does not matter.
        m_engine->serverPropertyEngine()->setBasicPublicRoomPermissions(allGrantedBut(c.basic));
        setRoomRestrictions(m_room, shareScreen(c.restriction));
        setPersonalRoom(m_member, m_room, shareScreen(c.personal));
        const RoomPermissions effective = room(m_member, m_room);
        EXPECT_EQ(effective.canShareScreen(), c.expected);
        // Nudging is Inherited in both the restriction and the personal set, so a denial of screen
        // sharing must not spread to it.
        EXPECT_EQ(effective.canSendNudge(), G) << "the other fields keep the basic grant";
    }
}

// Who the requester is decides before any layer: administrators, moderators, suspended users, outsiders.
TEST_F(EffectivePermissionsTest, RolesBeforeLayers)
{
    const qint64 moderator = insertUser(QStringLiteral("moderator")).userId();
    addMember(moderator, m_room);
    // The flag can only be set once the membership exists, hence after addMember.
    setModerator(moderator, m_room, true);
    const qint64 adminOutside = insertUser(QStringLiteral("admin-outside"), true).userId();
    const qint64 suspendedAdmin = insertUser(QStringLiteral("suspended-admin"), true).userId();
    addMember(suspendedAdmin, m_room);
    // Suspended after joining, so that the expected denial can come only from the status and not
    // from a missing membership. The user being deleted is prepared in the same way.
    setStatus(suspendedAdmin, UserStatus::Suspended);
    const qint64 leaving = insertUser(QStringLiteral("leaving")).userId();
    addMember(leaving, m_room);
    setStatus(leaving, UserStatus::DeletionInProgress);

    // The room and the moderator's own membership deny; the server grants all but screen sharing.
    m_engine->serverPropertyEngine()->setBasicPublicRoomPermissions(allGrantedBut(D));
    setRoomRestrictions(m_room, RoomPermissions::allDenied());
    setPersonalRoom(moderator, m_room, RoomPermissions::allDenied());
    setPersonalRoom(m_admin, m_room, RoomPermissions::allDenied());
    // What a moderator should get: room restrictions and personal denials are skipped, but the
    // server's denial of screen sharing still holds. An administrator who is a member is not bound
    // even by that.
    const RoomPermissions basicOnly = allGrantedBut(D);

    struct Case {
        const char *who;
        qint64 userId;
        qint64 roomId;
        RoomPermissions expected;
    };
    // The rows separate rank from membership. An administrator in the room gets everything despite
    // three denying layers, while one outside it gets nothing. Ids that match no user or room,
    // negative ones included, yield a full denial, and being an administrator does not help with a
    // room that does not exist.
    const Case cases[] = {
        {"administrator member, his own denials aside", m_admin, m_room, RoomPermissions::allGranted()},
        {"administrator outside the room", adminOutside, m_room, RoomPermissions::allDenied()},
        {"suspended administrator", suspendedAdmin, m_room, RoomPermissions::allDenied()},
        {"user whose deletion runs", leaving, m_room, RoomPermissions::allDenied()},
        {"moderator: the basic set only", moderator, m_room, basicOnly},
        {"plain member under the room's denials", m_member, m_room, RoomPermissions::allDenied()},
        {"non-member", m_outsider, m_room, RoomPermissions::allDenied()},
        {"unknown user", 999999, m_room, RoomPermissions::allDenied()},
        {"negative user id", -1, m_room, RoomPermissions::allDenied()},
        {"unknown room", m_member, 999999, RoomPermissions::allDenied()},
        {"negative room id", m_admin, -5, RoomPermissions::allDenied()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(room(c.userId, c.roomId), c.expected) << room(c.userId, c.roomId).toString().toStdString();
    }
    // Global permissions do not depend on a room: the administrator denied above for lack of
    // membership has them all, while suspension takes them away here too.
    EXPECT_EQ(global(suspendedAdmin), GlobalPermissions::allDenied());
    EXPECT_EQ(global(adminOutside), GlobalPermissions::allGranted());
    EXPECT_EQ(global(-1), GlobalPermissions::allDenied());
}

TEST_F(EffectivePermissionsTest, APrivateChatAnswersToItsBasicSetOnly)
{
    const qint64 chat = privateChat(m_member, m_outsider);
    // Denying everything in public rooms shows that a private chat reads the other basic set. If
    // it read this one, the next expectation would see a full denial.
    m_engine->serverPropertyEngine()->setBasicPublicRoomPermissions(RoomPermissions::allDenied());
    m_engine->serverPropertyEngine()->setBasicPrivateRoomPermissions(allGrantedBut(D));
    setPersonalRoom(m_member, chat, RoomPermissions::allDenied());
    EXPECT_EQ(room(m_member, chat), allGrantedBut(D));

    // The opposite direction: the chat ignored a personal denial above and must ignore a personal
    // grant too, so screen sharing stays as the server set it.
    setPersonalRoom(m_member, chat, RoomPermissions::allGranted());
    EXPECT_EQ(room(m_member, chat).canShareScreen(), D) << "a personal grant does not open a private chat either";
}

// Unlike in rooms, a personal grant wins over a basic denial here, and there is no layer between
// the two.
TEST_F(EffectivePermissionsTest, GlobalLayers)
{
    struct Case {
        const char *what;
        GlobalPermissions basic;
        GlobalPermissions personal;
        GlobalPermissions expected;
    };
    const GlobalPermissions all = GlobalPermissions::allGranted();
    using B = GlobalPermissions::Builder;
    // In the last row the token renewal is granted personally and by the server, yet comes out
    // denied: the denied password change takes it along after the layers are combined. Expected
    // sets start from all grants, so a denial that spreads too far fails as well.
    const Case cases[] = {
        {"a basic field stored as Inherited reads as Granted", B(all).canCreatePublicRoom(I).build(),
         GlobalPermissions(), all},
        {"the basic denial stands", B(all).canCreatePublicRoom(D).build(), GlobalPermissions(),
         B(all).canCreatePublicRoom(D).build()},
        {"a personal grant overrides a basic denial", B(all).canCreatePublicRoom(D).build(),
         B().canCreatePublicRoom(G).build(), all},
        {"a personal denial overrides a basic grant", all, B().uiCanSeeTaskBoard(D).build(),
         B(all).uiCanSeeTaskBoard(D).build()},
        {"no password change, no token renewal", all, B().canChangePassword(D).canRenewWebApiAccessToken(G).build(),
         B(all).canChangePassword(D).canRenewWebApiAccessToken(D).build()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_engine->serverPropertyEngine()->setBasicGlobalPermissions(c.basic);
        setPersonalGlobal(m_member, c.personal);
        EXPECT_EQ(global(m_member), c.expected) << global(m_member).toString().toStdString();
        // The administrator is asked under each row's basic set, including those with a denial,
        // and keeps everything.
        EXPECT_EQ(global(m_admin), all);
    }
}

// Each denial takes the permissions that depend on it along, in order, and never grants.
TEST_F(EffectivePermissionsTest, SettlingDeniesWhatDependsOnADenial)
{
    using B = RoomPermissions::Builder;
    const RoomPermissions all = RoomPermissions::allGranted();
    struct Case {
        const char *what;
        RoomPermissions input;
        RoomPermissions expected;
    };
    // Each expected set names the fields that must fall, and the rest must stay granted. Inherited
    // has to become Denied before dependencies are followed: main-thread editing given as
    // Inherited also takes the attachments along. Dependencies run one way, so denying intercom
    // denies talking, but denying talking leaves intercom granted.
    const Case cases[] = {
        {"Inherited is Denied", B(all).canSendNudge(I).build(), B(all).canSendNudge(D).build()},
        {"no main-thread messages", B(all).canSendTextMessagesInMainThread(D).build(),
         B(all)
             .canSendTextMessagesInMainThread(D)
             .canEditOrDeleteOwnTextMessagesInMainThread(D)
             .canAttachOrDeleteFilesInOwnTextMessagesInMainThread(D)
             .canSendFilesIntoRoomInMainThread(D)
             .canCreateIssues(D)
             .canCreateMeetings(D)
             .build()},
        {"no main-thread editing, through Inherited", B(all).canEditOrDeleteOwnTextMessagesInMainThread(I).build(),
         B(all)
             .canEditOrDeleteOwnTextMessagesInMainThread(D)
             .canAttachOrDeleteFilesInOwnTextMessagesInMainThread(D)
             .build()},
        {"no discussion messages", B(all).canSendTextMessagesInDiscussion(D).build(),
         B(all)
             .canSendTextMessagesInDiscussion(D)
             .canEditOrDeleteOwnTextMessagesInDiscussion(D)
             .canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(D)
             .canSendFilesIntoRoomInDiscussion(D)
             .build()},
        {"no discussion editing", B(all).canEditOrDeleteOwnTextMessagesInDiscussion(D).build(),
         B(all)
             .canEditOrDeleteOwnTextMessagesInDiscussion(D)
             .canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(D)
             .build()},
        {"no intercom", B(all).canUseIntercom(D).build(),
         B(all)
             .canUseIntercom(D)
             .canIntercomListen(D)
             .canIntercomTalk(D)
             .canIntercomWatchVideo(D)
             .canIntercomStreamVideo(D)
             .canRecordMeetings(D)
             .build()},
        {"a dependent denial alone denies nothing else", B(all).canIntercomTalk(D).canCreateIssues(D).build(),
         B(all).canIntercomTalk(D).canCreateIssues(D).build()},
        {"all Inherited", RoomPermissions(), RoomPermissions::allDenied()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the settling step directly, without user, room or layers, so a failure here points
        // to the dependency rules alone.
        const RoomPermissions settled = EffectivePermissionsCalculator::finalizeRoomPermissions(c.input);
        EXPECT_EQ(settled, c.expected) << settled.toString().toStdString();
    }

    // Through the layers: a room that forbids main-thread messages also forbids issues and files there.
    setRoomRestrictions(m_room, RoomPermissions::Builder().canSendTextMessagesInMainThread(D).build());
    const RoomPermissions effective = room(m_member, m_room);
    EXPECT_EQ(effective.canCreateIssues(), D);
    // The argument selects the thread kind: false asks about the main thread, true about
    // discussions. Only the main thread was restricted, so the two answers differ.
    EXPECT_EQ(effective.canSendFilesIntoRoom(false), D);
    EXPECT_EQ(effective.canSendFilesIntoRoom(true), G);
}

// Every change a kept answer rests on is seen at once; the answers follow the data in both directions.
TEST_F(EffectivePermissionsTest, KeptAnswersFollowEveryChange)
{
    const RoomPermissions all = RoomPermissions::allGranted();
    // These first questions fill the cache. Without them the changes below would have no old
    // answer to replace.
    EXPECT_EQ(room(m_member, m_room), all);
    EXPECT_EQ(global(m_member), GlobalPermissions::allGranted());

    setStatus(m_member, UserStatus::Suspended);
    EXPECT_EQ(room(m_member, m_room), RoomPermissions::allDenied());
    EXPECT_EQ(global(m_member), GlobalPermissions::allDenied());
    setStatus(m_member, UserStatus::Active);
    EXPECT_EQ(room(m_member, m_room), all);

    changeUser(m_member, [](UserStatus &, bool &isAdmin, UserProperties &) { isAdmin = true; });
    // Stored while the user is an administrator, so it has no effect yet. Once the flag is taken
    // away the same denial counts, without another change to the membership.
    setPersonalRoom(m_member, m_room, RoomPermissions::allDenied());
    EXPECT_EQ(room(m_member, m_room), all) << "an administrator";
    changeUser(m_member, [](UserStatus &, bool &isAdmin, UserProperties &) { isAdmin = false; });
    EXPECT_EQ(room(m_member, m_room), RoomPermissions::allDenied());
    setModerator(m_member, m_room, true);
    EXPECT_EQ(room(m_member, m_room), all) << "a moderator";
    setModerator(m_member, m_room, false);
    // Clears the personal denials, which would otherwise hide the effect of the restriction and
    // the basic set tested next.
    setPersonalRoom(m_member, m_room, RoomPermissions());

    setRoomRestrictions(m_room, shareScreen(D));
    EXPECT_EQ(room(m_member, m_room), allGrantedBut(D));
    m_engine->serverPropertyEngine()->setBasicPublicRoomPermissions(RoomPermissions::allDenied());
    EXPECT_EQ(room(m_member, m_room), RoomPermissions::allDenied());
    m_engine->serverPropertyEngine()->setBasicPublicRoomPermissions(all);
    // Restoring the basic set brings back the earlier answer, not a full grant, because the room's
    // restriction on screen sharing is still stored.
    EXPECT_EQ(room(m_member, m_room), allGrantedBut(D));

    EXPECT_FALSE(
        m_engine->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(m_member, m_room).isRefused());
    EXPECT_EQ(room(m_member, m_room), RoomPermissions::allDenied());
    // The new membership starts with default properties, so the answer is again that of a plain
    // member under the room's restriction.
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()
                     ->createUserToRoomRelation(UserToRoomRelation(m_member, m_room, UserToRoomRelationProperties()))
                     .isRefused());
    EXPECT_EQ(room(m_member, m_room), allGrantedBut(D));

    // Asked just before the room is deleted, so that the administrator also has an answer for it
    // that the deletion must invalidate.
    EXPECT_EQ(room(m_admin, m_room), all);
    EXPECT_FALSE(m_engine->roomEngine()->deleteRoomByRoomId(m_room).isRefused());
    EXPECT_EQ(room(m_member, m_room), RoomPermissions::allDenied());
    EXPECT_EQ(room(m_admin, m_room), RoomPermissions::allDenied());

    m_engine->userEngine()->deleteUserByUserId(m_admin);
    EXPECT_EQ(global(m_admin), GlobalPermissions::allDenied());
}

// A listener that connects to the engine's events after the cache exists and asks while handling an event
// gets the answer of the data the event announces.
TEST_F(EffectivePermissionsTest, AListenerAfterTheCacheSeesTheNewAnswer)
{
    // Must come before the connect below. Qt calls directly connected slots in the order of
    // connection, so the cache gets its turn before the listener asks.
    EffectivePermissionsCache::instance(m_engine);
    // Puts the old grant into the cache, so a listener served too early would hear G.
    EXPECT_EQ(room(m_member, m_room).canShareScreen(), G);
    QList<PermissionState> heard;
    QObject::connect(m_engine, &Engine::engineEvent, m_engine,
                     [&](const EngineEvent &) { heard.append(room(m_member, m_room).canShareScreen()); });
    setRoomRestrictions(m_room, shareScreen(D));
    // One update gives exactly one event, and the answer given during it is already the denial.
    EXPECT_EQ(heard, QList<PermissionState>{D});
}

// Ids from clients do not grow the cache: only existing users and memberships are kept.
TEST_F(EffectivePermissionsTest, UnknownIdsAreNotKept)
{
    EffectivePermissionsCache *cache = EffectivePermissionsCache::instance(m_engine);
    EXPECT_EQ(cache->parent(), m_engine);
    // Asks for ids 900 to 1099 in three ways: unknown user in a known room, known user in unknown
    // rooms, and unknown user globally. The answers are dropped, as only their effect on the cache
    // matters.
    for (qint64 id = -100; id < 100; ++id) {
        room(1000 + id, m_room);
        room(m_outsider, 1000 + id);
        global(1000 + id);
    }
    // The outsider is kept because that user exists, though without any membership. The member and
    // the administrator have not been asked about yet in this test and do not count.
    EXPECT_EQ(cache->keptUserCount(), 1) << "the outsider";
    EXPECT_EQ(cache->keptMembershipCount(m_outsider), 0);

    // A change of the profile keeps the user's room answers, which do not rest on it.
    room(m_member, m_room);
    setPersonalGlobal(m_member, GlobalPermissions::Builder().canChangePassword(D).build());
    EXPECT_EQ(cache->keptMembershipCount(m_member), 1);
    // The global answer, in contrast, does rest on the profile: the denied password change must
    // already show up as a denied token renewal.
    EXPECT_EQ(global(m_member).canRenewWebApiAccessToken(), D);
}
