/*
 * Tries the shared behaviour of permission watchers on two small subclasses, one with a real rule
 * and one with none. A watcher decides once while it is constructed, keeps that decision, and
 * decides again when the engine reports a change, signalling only if the result differs. The tests
 * therefore build a watcher, change users, rooms or memberships through the engine, and compare
 * the kept decision and the number of signals. The helpers of the fixture all work on one room and
 * expect the rows they change to exist already.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "effective_permissions_cache.h"
#include "engine_text.h"
#include "permission_watcher.h"
#include "room_engine.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Grants screen sharing in a room; denies a non-member with the membership text and a member without the right
// with a text of its own, so that the two denials differ only in their explanation.
class ShareScreenTestWatcher : public PermissionWatcher
{
public:
    ShareScreenTestWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr)
        : PermissionWatcher(requesterUserId, engine, parent)
        , m_roomId(roomId)
    {
        // The first decision has to be made here and not in the base constructor: during base
        // construction a virtual call does not reach this class, and m_roomId is not set yet.
        updatePermission();
    }

    PermissionWatcher *clone(QObject *parent) const override
    {
        // The clone runs the full constructor, so it reaches its own decision from the same room
        // and requester instead of copying the present one. The parent, if there is one, owns it.
        return new ShareScreenTestWatcher(m_roomId, requesterUserId(), engine(), parent);
    }

    using PermissionWatcher::isRequesterActiveAdmin;
    using PermissionWatcher::isRoomModerator;

protected:
    Permission determinePermission() const override
    {
        // Membership is asked first, so a non-member gets the membership text even while the room
        // denies screen sharing. The signal test below relies on this order.
        if (!effectivePermissions()->isRoomMember(requesterUserId(), m_roomId))
            return Permission::denied(EngineText::userToRoomRelationNotFound(requesterUserId(), m_roomId));
        // Whatever is not Granted denies. A room set to Inherited still ends in a grant below, so
        // the state compared here is the one left after inheritance is resolved.
        if (requesterRoomPermissions(m_roomId).canShareScreen() != PermissionState::Granted)
            return Permission::denied(QStringLiteral("Screen sharing is not allowed in this room"));
        return Permission::granted();
    }

private:
    qint64 m_roomId;
};

// A watcher that forgot its rule.
class RulelessTestWatcher : public PermissionWatcher
{
public:
    RulelessTestWatcher(qint64 requesterUserId, Engine *engine)
        : PermissionWatcher(requesterUserId, engine, nullptr)
    {
        // With no determinePermission() of its own, this call ends in the base version, which logs
        // a critical message and denies.
        updatePermission();
    }
    PermissionWatcher *clone(QObject *parent) const override
    {
        Q_UNUSED(parent);
        // A test must not use the clone of this watcher, since there is none.
        return nullptr;
    }
};

class PermissionWatcherTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_member = insertUser(QStringLiteral("member")).userId();
        m_room = insertRoom().roomId();
        addMember(m_member, m_room);
    }

    // Goes through the engine so that kept watchers decide again. The builder starts afresh, so
    // the room's earlier specific permissions are replaced as a whole, not merged with this one.
    void setShareScreen(const PermissionState &state)
    {
        Room room = m_engine->roomEngine()->roomByRoomId(m_room);
        RoomProperties properties = room.properties();
        properties.setSpecificRoomPermissions(RoomPermissions::Builder().canShareScreen(state).build());
        room.setProperties(properties);
        EXPECT_FALSE(m_engine->roomEngine()->updateRoom(room).isRefused());
    }
    void setModerator(qint64 userId, bool isModerator)
    {
        // The membership must exist before this is called. Its other properties are read first and
        // written back unchanged.
        UserToRoomRelation relation =
            m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, m_room);
        UserToRoomRelationProperties properties = relation.properties();
        properties.setIsModerator(isModerator);
        relation.setProperties(properties);
        EXPECT_FALSE(m_engine->userToRoomRelationEngine()->updateUserToRoomRelation(relation).isRefused());
    }
    void setStatus(qint64 userId, UserStatus::Value status)
    {
        const User user = m_engine->userEngine()->userByUserId(userId);
        // The user is rebuilt with every field taken from the stored one except the status, so an
        // administrator stays one while suspended.
        EXPECT_FALSE(m_engine->userEngine()
                         ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), status, user.isAdmin(),
                                           user.properties(), user.createdUtcMillis(), user.lastModifiedUtcMillis()))
                         .isRefused());
    }

    qint64 m_member = 0;
    qint64 m_room = 0;
};

} // namespace

TEST(PermissionTest, TextAndEquality)
{
    struct Case {
        Permission permission;
        const char *text;
    };
    // The text of a grant ignores its explanation. A denial ends in exactly one full stop: "Admin
    // rights required." keeps its own, while "Only Public room can be cloned" gets one added.
    const Case cases[] = {
        {Permission(true, QString()), "Permission granted."},
        {Permission(true, QStringLiteral("Only Public room can be cloned")), "Permission granted."},
        {Permission(false, QString()), "Permission denied."},
        {Permission(false, QStringLiteral("Admin rights required.")), "Permission denied: Admin rights required."},
        {Permission(false, QStringLiteral("Only Public room can be cloned")),
         "Permission denied: Only Public room can be cloned."},
        {Permission(false, QStringLiteral("Cannot disable the last moderator in this room.")),
         "Permission denied: Cannot disable the last moderator in this room."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.permission.toString(), QLatin1String(c.text));

    // Both the flag and the explanation count, and the explanation is compared case-sensitively,
    // so "a" and "A" are different denials.
    EXPECT_EQ(Permission(false, QStringLiteral("a")), Permission(false, QStringLiteral("a")));
    EXPECT_NE(Permission(false, QStringLiteral("a")), Permission(false, QStringLiteral("A")));
    EXPECT_NE(Permission(false, QString()), Permission(true, QString()));
}

TEST_F(PermissionWatcherTest, AWatcherHoldsItsDecisionFromItsConstructionOnAndItsCloneToo)
{
    ShareScreenTestWatcher watcher(m_room, m_member, m_engine);
    EXPECT_EQ(watcher.permission(), Permission(true, QString()));
    EXPECT_EQ(watcher.parent(), nullptr);

    // Owns the clone and deletes it at the end of the test.
    QObject owner;
    PermissionWatcher *clone = watcher.clone(&owner);
    EXPECT_NE(dynamic_cast<ShareScreenTestWatcher *>(clone), nullptr);
    EXPECT_EQ(clone->parent(), &owner);
    EXPECT_EQ(clone->permission(), watcher.permission());
    EXPECT_EQ(clone->requesterUserId(), m_member);
    // The test subclass has no Q_OBJECT, so its meta object is that of the base. That is why the
    // type is checked with dynamic_cast above.
    EXPECT_STREQ(clone->metaObject()->className(), "PermissionWatcher");
}

// A kept watcher decides again on every engine event and signals only a decision that differs, also one that
// differs only in its explanation.
TEST_F(PermissionWatcherTest, AKeptWatcherSignalsEveryChangeOfItsDecision)
{
    const qint64 outsider = insertUser(QStringLiteral("outsider")).userId();
    ShareScreenTestWatcher watcher(m_room, outsider, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);
    EXPECT_EQ(watcher.permission().toString(),
              QStringLiteral("Permission denied: ") + EngineText::userToRoomRelationNotFound(outsider, m_room));

    insertUser(QStringLiteral("unrelated"));
    // Writing the room back unchanged is still an event, but the new decision equals the old one.
    EXPECT_FALSE(m_engine->roomEngine()->updateRoom(m_engine->roomEngine()->roomByRoomId(m_room)).isRefused());
    EXPECT_EQ(changed.count(), 0) << "an event that leaves the decision alone";

    // The order matters for the count. While the user is still outside, denying the right leaves
    // the membership denial as it was; joining then swaps the explanation, which gives one signal.
    // Joining first would grant and then deny, giving two.
    setShareScreen(PermissionState::Denied);
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()
                     ->createUserToRoomRelation(UserToRoomRelation(outsider, m_room, UserToRoomRelationProperties()))
                     .isRefused());
    EXPECT_EQ(changed.count(), 1) << "another denial, with another explanation";
    EXPECT_EQ(watcher.permission().toString(),
              QStringLiteral("Permission denied: Screen sharing is not allowed in this room."));

    setShareScreen(PermissionState::Inherited);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(watcher.permission().isGranted());

    // The membership and the room's flags stay as they are, so the suspension alone takes the
    // right away.
    setStatus(outsider, UserStatus::Suspended);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(watcher.permission().isGranted());
}

TEST_F(PermissionWatcherTest, AWatcherWithoutARuleDeniesAndSaysSo)
{
    // Has to exist before the watcher, whose constructor already logs.
    LogCapture log(QtCriticalMsg);
    RulelessTestWatcher watcher(m_member, m_engine);
    EXPECT_EQ(watcher.permission(), Permission(false, QString()));
    EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("Implement me in subclass")});

    // The room update causes the second evaluation and so the second message, although the
    // decision stays the same denial.
    setShareScreen(PermissionState::Denied);
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Implement me in subclass")), 2) << "once per evaluation";
}

TEST_F(PermissionWatcherTest, ActiveAdministratorsAndModerators)
{
    const qint64 admin = insertUser(QStringLiteral("admin"), true).userId();
    const qint64 suspendedAdmin = insertUser(QStringLiteral("suspended"), true).userId();
    // The administrator flag remains set here, so the rows below show that it counts only together
    // with an active status.
    setStatus(suspendedAdmin, UserStatus::Suspended);
    const qint64 leavingAdmin = insertUser(QStringLiteral("leaving"), true).userId();
    setStatus(leavingAdmin, UserStatus::DeletionInProgress);
    const qint64 moderator = insertUser(QStringLiteral("moderator")).userId();
    addMember(moderator, m_room);
    setModerator(moderator, true);

    struct Case {
        const char *who;
        qint64 userId;
        bool isActiveAdmin;
        bool isModerator;
    };
    const Case cases[] = {
        {"active administrator, no member", admin, true, false},
        {"suspended administrator", suspendedAdmin, false, false},
        {"administrator whose deletion runs", leavingAdmin, false, false},
        {"moderator", moderator, false, true},
        {"plain member", m_member, false, false},
        {"unknown user", 999999, false, false},
        {"negative id", -1, false, false},
    };
    LogCapture log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // Ids that belong to no user must still give a working watcher that answers no to both
        // questions.
        ShareScreenTestWatcher watcher(m_room, c.userId, m_engine);
        EXPECT_EQ(watcher.isRequesterActiveAdmin(), c.isActiveAdmin);
        EXPECT_EQ(watcher.isRoomModerator(m_room), c.isModerator);
        EXPECT_FALSE(watcher.isRoomModerator(-7));
    }
    EXPECT_EQ(log.criticalCount(), 0) << "asking about a room one is not in is no error";

    setModerator(moderator, false);
    // A watcher built after the flag is withdrawn sees a plain member again.
    EXPECT_FALSE(ShareScreenTestWatcher(m_room, moderator, m_engine).isRoomModerator(m_room));
}
