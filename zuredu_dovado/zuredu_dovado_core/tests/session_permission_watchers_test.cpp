/*
 * Tests how live sessions and pending forced password changes respond when permissions,
 * memberships, rooms or users change in the engine. Both fixtures build on ServerFixture, so the
 * server exists before the watcher under test is taken from it and before users are inserted. The
 * first suite gives sessions intercom summaries, makes one change per table row, then compares the
 * summaries and counts the pool's signals. The second walks one setting through a chain of steps
 * and looks at user flags, engine events and log lines. In both, finishTurn() has to stand between
 * the change and the checks, since the reactions belong to committed changes.
 */
#include "server_component.h"
#include "server_fixture.h"

#include "can_users_change_password_change_watcher.h"
#include "log_capture.h"
#include "room_engine.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "users_intercom_permissions_change_watcher.h"

#include <QSignalSpy>

#include <functional>

namespace {

// Declared ahead because the two types need each other: the cases take the test class in their
// functions, and the class is parameterised with the case type.
class UsersIntercomPermissionsChangeWatcherTest;

// The expectations are functions, not values: the table is built at static initialisation, when no
// user or room has been inserted, so the ids can be read only from the running test's fixture.
struct IntercomCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and free of
    // spaces.
    const char *name;
    std::function<void(UsersIntercomPermissionsChangeWatcherTest &)> change;
    // The expected summaries, from the fixture's ids.
    std::function<UserIntercomSummary(const UsersIntercomPermissionsChangeWatcherTest &)> ann;
    std::function<UserIntercomSummary(const UsersIntercomPermissionsChangeWatcherTest &)> bob;
};

// Ann is in the public rooms one and two, Bob in one only; nobody is in three. Ann has two sessions with the same
// intercom choices, Bob one. Each summary also names room three, which any filter takes out: a summary that still
// names it shows that its session was not filtered.
class UsersIntercomPermissionsChangeWatcherTest : public ServerFixture, public ::testing::WithParamInterface<IntercomCase>
{
public:
    // The base SetUp comes first because it builds the server the watcher is taken from. The
    // summaries are set here, before the test attaches its signal spy, so these first assignments
    // are not counted as announcements.
    void SetUp() override
    {
        ServerFixture::SetUp();
        serverComponent<UsersIntercomPermissionsChangeWatcher>(server());
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_one = insertRoom(QStringLiteral("one")).roomId();
        m_two = insertRoom(QStringLiteral("two")).roomId();
        m_three = insertRoom(QStringLiteral("three")).roomId();
        addMember(m_ann, m_one);
        addMember(m_ann, m_two);
        addMember(m_bob, m_one);
        for (int i = 0; i < 2; ++i) {
            UserSession *session = createSession(m_ann);
            session->setUserIntercomSummary(annUntouched());
            m_annSessions.append(session);
        }
        m_bobSession = createSession(m_bob);
        m_bobSession->setUserIntercomSummary(bobUntouched());
    }

    // The changes of the cases, through the engine as a request would make them.
    void setBasicPublic(const RoomPermissions &permissions)
    {
        engine()->serverPropertyEngine()->setBasicPublicRoomPermissions(permissions);
    }
    void setBasicPrivate(const RoomPermissions &permissions)
    {
        engine()->serverPropertyEngine()->setBasicPrivateRoomPermissions(permissions);
    }
    void addMembership(qint64 userId, qint64 roomId)
    {
        EXPECT_FALSE(engine()
                         ->userToRoomRelationEngine()
                         ->createUserToRoomRelation(UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()))
                         .isRefused());
    }
    void deleteMembership(qint64 userId, qint64 roomId)
    {
        EXPECT_FALSE(engine()
                         ->userToRoomRelationEngine()
                         ->deleteUserToRoomRelationByUserIdAndRoomId(userId, roomId)
                         .isRefused());
    }
    // The relation is written with properties built from scratch, so any other property of the
    // membership goes back to its default.
    void setPersonalPermissions(qint64 userId, qint64 roomId, const RoomPermissions &permissions)
    {
        UserToRoomRelationProperties properties;
        properties.setPersonalRoomPermissions(permissions);
        EXPECT_FALSE(engine()
                         ->userToRoomRelationEngine()
                         ->updateUserToRoomRelation(UserToRoomRelation(userId, roomId, properties))
                         .isRefused());
    }
    void setRoomPermissions(qint64 roomId, const RoomPermissions &permissions)
    {
        Room room = engine()->roomEngine()->roomByRoomId(roomId);
        RoomProperties properties = room.properties();
        properties.setSpecificRoomPermissions(permissions);
        room.setProperties(properties);
        EXPECT_FALSE(engine()->roomEngine()->updateRoom(room).isRefused());
    }
    void deleteRoom(qint64 roomId) { EXPECT_FALSE(engine()->roomEngine()->deleteRoomByRoomId(roomId).isRefused()); }
    void setUserStatus(qint64 userId, UserStatus::Value status)
    {
        const User user = engine()->userEngine()->userByUserId(userId);
        EXPECT_FALSE(engine()
                         ->userEngine()
                         ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), UserStatus(status),
                                           user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                           user.lastModifiedUtcMillis() + 1))
                         .isRefused());
    }

    // Takes the builder's setter as a pointer to member, so a case names the one permission to
    // deny while the rest stay granted.
    static RoomPermissions grantedBut(RoomPermissions::Builder &(RoomPermissions::Builder::*denied)(const PermissionState &))
    {
        RoomPermissions::Builder builder(RoomPermissions::allGranted());
        (builder.*denied)(PermissionState(PermissionState::Denied));
        return builder.build();
    }
    // Starts from an empty builder, so a room or membership rule denies one permission and leaves
    // the others at the builder's defaults. In RoomRestrictsVideoStreaming, room two therefore
    // stays in Ann's first two lists and leaves just the last one.
    static RoomPermissions inheritedBut(RoomPermissions::Builder &(RoomPermissions::Builder::*denied)(const PermissionState &))
    {
        RoomPermissions::Builder builder;
        (builder.*denied)(PermissionState(PermissionState::Denied));
        return builder.build();
    }

    // The order of the lists matters: the cases show the first following canIntercomListen, the
    // second canIntercomTalk and the last canIntercomStreamVideo. Room three stands in the first
    // and the last, so a filter changes both.
    UserIntercomSummary annUntouched() const
    {
        return UserIntercomSummary(m_ann, {m_one, m_two, m_three}, {m_one, m_two}, {m_one}, {m_two, m_three});
    }
    UserIntercomSummary bobUntouched() const { return UserIntercomSummary(m_bob, {m_one, m_three}, {m_one}, {}, {}); }
    UserIntercomSummary annFiltered() const
    {
        return UserIntercomSummary(m_ann, {m_one, m_two}, {m_one, m_two}, {m_one}, {m_two});
    }
    UserIntercomSummary bobFiltered() const { return UserIntercomSummary(m_bob, {m_one}, {m_one}, {}, {}); }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_one = 0;
    qint64 m_two = 0;
    qint64 m_three = 0;
    QList<UserSession *> m_annSessions;
    UserSession *m_bobSession = nullptr;
};

using T = UsersIntercomPermissionsChangeWatcherTest;
using B = RoomPermissions::Builder;

// Rows give either a lambda or a pointer to a const member function, as std::function can call
// both with the fixture. In MembershipCreated, Bob's new room two adds nothing to his lists: his
// {one, three} merely shrinks to {one}, while Ann, already a member of room two, keeps all three.
const IntercomCase kIntercomCases[] = {
    {"BasicPublicListenDenied", [](T &t) { t.setBasicPublic(T::grantedBut(&B::canIntercomListen)); },
     [](const T &t) { return UserIntercomSummary(t.m_ann, {}, {t.m_one, t.m_two}, {t.m_one}, {t.m_two}); },
     [](const T &t) { return UserIntercomSummary(t.m_bob, {}, {t.m_one}, {}, {}); }},
    {"BasicPublicIntercomDenied", [](T &t) { t.setBasicPublic(T::grantedBut(&B::canUseIntercom)); },
     [](const T &t) { return UserIntercomSummary(t.m_ann, {}, {}, {}, {}); },
     [](const T &t) { return UserIntercomSummary(t.m_bob, {}, {}, {}, {}); }},
    // Every session is filtered, though no room here is private.
    {"BasicPrivateTalkDenied", [](T &t) { t.setBasicPrivate(T::grantedBut(&B::canIntercomTalk)); },
     &T::annFiltered, &T::bobFiltered},
    {"UnrelatedBasicPermissionDenied", [](T &t) { t.setBasicPublic(T::grantedBut(&B::canSendNudge)); },
     &T::annUntouched, &T::bobUntouched},
    {"MembershipCreated", [](T &t) { t.addMembership(t.m_bob, t.m_two); }, &T::annUntouched, &T::bobFiltered},
    {"PersonalTalkDenied", [](T &t) { t.setPersonalPermissions(t.m_ann, t.m_one, T::inheritedBut(&B::canIntercomTalk)); },
     [](const T &t) { return UserIntercomSummary(t.m_ann, {t.m_one, t.m_two}, {t.m_two}, {t.m_one}, {t.m_two}); },
     &T::bobUntouched},
    {"MembershipDeleted", [](T &t) { t.deleteMembership(t.m_ann, t.m_two); },
     [](const T &t) { return UserIntercomSummary(t.m_ann, {t.m_one}, {t.m_one}, {t.m_one}, {}); }, &T::bobUntouched},
    {"RoomRestrictsVideoStreaming",
     [](T &t) { t.setRoomPermissions(t.m_two, T::inheritedBut(&B::canIntercomStreamVideo)); },
     [](const T &t) { return UserIntercomSummary(t.m_ann, {t.m_one, t.m_two}, {t.m_one, t.m_two}, {t.m_one}, {}); },
     &T::bobUntouched},
    {"RoomDeleted", [](T &t) { t.deleteRoom(t.m_two); },
     [](const T &t) { return UserIntercomSummary(t.m_ann, {t.m_one}, {t.m_one}, {t.m_one}, {}); }, &T::bobUntouched},
    {"UserSuspended", [](T &t) { t.setUserStatus(t.m_ann, UserStatus::Suspended); },
     [](const T &t) { return UserIntercomSummary(t.m_ann, {}, {}, {}, {}); }, &T::bobUntouched},
};

} // namespace

// Only the sessions a change concerns are filtered, each once the change is committed and announced once when its
// summary shrinks.
TEST_P(UsersIntercomPermissionsChangeWatcherTest, FiltersTheSummariesTheChangeConcerns)
{
    const IntercomCase &c = GetParam();
    QSignalSpy changed(server()->userSessionPool(), &UserSessionPool::userSessionUserIntercomSummaryChanged);

    c.change(*this);
    finishTurn();

    for (const UserSession *session : m_annSessions)
        EXPECT_EQ(session->userIntercomSummary(), c.ann(*this));
    EXPECT_EQ(m_bobSession->userIntercomSummary(), c.bob(*this));
    // Ann counts once per session, Bob once. BasicPrivateTalkDenied gives 2 + 1 = 3,
    // MembershipCreated 0 + 1 = 1 and UnrelatedBasicPermissionDenied 0, so an unchanged session
    // has to stay silent and a shrunk one may not be announced twice.
    const qsizetype shrunk = (c.ann(*this) == annUntouched() ? 0 : m_annSessions.size())
        + (c.bob(*this) == bobUntouched() ? 0 : 1);
    EXPECT_EQ(changed.size(), shrunk);
}

INSTANTIATE_TEST_SUITE_P(Changes, UsersIntercomPermissionsChangeWatcherTest, ::testing::ValuesIn(kIntercomCases),
                         [](const ::testing::TestParamInfo<IntercomCase> &info) { return std::string(info.param.name); });

namespace {

// Ann and Cara must change their passwords, Bob need not.
class CanUsersChangePasswordChangeWatcherTest : public ServerFixture
{
protected:
    // The users are inserted first and then rewritten through the DAO with the flag set; the other
    // fields are handed over as read, the last-modified time included. qstrcmp gives 0 just for
    // bob, so the flags are true, false, true and the number expected in the log is 2.
    void SetUp() override
    {
        ServerFixture::SetUp();
        serverComponent<CanUsersChangePasswordChangeWatcher>(server());
        for (const char *name : {"ann", "bob", "cara"}) {
            User user = insertUser(QString::fromLatin1(name));
            UserProperties properties = user.properties();
            properties.setIsUserForcedToChangeItsPassword(qstrcmp(name, "bob") != 0);
            storage()->userDao()->insertOrReplaceUser(User(user.userId(), user.userName(), user.passwordHash(), user.status(),
                                                  user.isAdmin(), properties, user.createdUtcMillis(),
                                                  user.lastModifiedUtcMillis()));
        }
    }

    // The second permission lets a step change the setting while password changes stay as they
    // are: the engine event still comes, but the note must not. The other global permissions stay
    // granted.
    void setCanChangePassword(PermissionState::Value state, PermissionState::Value canCreatePublicRoom)
    {
        engine()->serverPropertyEngine()->setBasicGlobalPermissions(GlobalPermissions::Builder(GlobalPermissions::allGranted())
                                                                        .canChangePassword(PermissionState(state))
                                                                        .canCreatePublicRoom(PermissionState(canCreatePublicRoom))
                                                                        .build());
    }

    QList<bool> forcedFlags()
    {
        QList<bool> flags;
        for (const User &user : engine()->userEngine()->allUsers())
            flags.append(user.properties().isUserForcedToChangeItsPassword());
        return flags;
    }
};

} // namespace

// Denying password changes leaves every pending forced change as it was: no user is rewritten. Only the change to
// Denied is noted, with the number of users it leaves with a change they cannot make.
TEST_F(CanUsersChangePasswordChangeWatcherTest, DenyingPasswordChangesKeepsForcedChanges)
{
    const PermissionState::Value denied = PermissionState::Denied;
    const PermissionState::Value granted = PermissionState::Granted;
    // The order matters, as a step starts from the setting the one before it left behind, and from
    // the second step on exactly one permission differs. The third stays at Denied and the fourth
    // leaves it, so neither is noted. The fifth enters Denied again and is noted again, so the
    // note is not a one-time one.
    const struct {
        const char *step;
        PermissionState::Value canChangePassword;
        PermissionState::Value canCreatePublicRoom;
        bool noted;
    } steps[] = {
        {"another permission denied", granted, denied, false},
        {"password changes denied", denied, denied, true},
        {"denied again with another change", denied, granted, false},
        {"granted again", granted, granted, false},
        {"denied once more", denied, granted, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        // A new capture and cleared events for each step keep the line of the previous step out of
        // the count; the step after a noted one expects 0.
        LogCapture log;
        events().clear();

        setCanChangePassword(step.canChangePassword, step.canCreatePublicRoom);
        finishTurn(); // the line tells of a committed setting

        // The single name also rules out a further engine event in the same step.
        EXPECT_EQ(events().names(), QStringList{QStringLiteral("ServerPropertyChangedEngineEvent")});
        EXPECT_EQ(forcedFlags(), (QList<bool>{true, false, true}));
        EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("2 users still have to change their password")), step.noted ? 1 : 0);
    }
}
