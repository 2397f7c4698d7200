/*
 * Checks the watchers that rule on user accounts: status, administrator role, password, profile,
 * search, token renewal and personal details. SetUp stores a fixed population, and the table tests
 * build a new watcher for each row and compare grant and explanation through check(). Other tests
 * keep a watcher, change a user or the server's basic permissions through the engine, and count
 * the changed signals. The last test checks that clones decide from the same fields as the
 * watchers they came from.
 */
#include "watcher_fixture.h"

#include "engine_text.h"
#include "server_property_engine.h"
#include "user_admin_permission_watchers.h"
#include "user_engine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The population: two active administrators (admin, admin2), a suspended administrator, plain users (plain is
// called "Pat Plain"), a suspended one, one whose deletion runs, and users with personal global denials: noRooms
// (denied every global permission), onlyPublic (no private rooms), noPassword (may not change the password), forced (may not
// change it either, but is told to) and secretive (may not see others' personal details). Nobody is in a room.
class UserAdminPermissionWatchersTest : public WatcherFixture
{
protected:
    void SetUp() override
    {
        // This override replaces the inherited set-up, so that has to be called by hand, and
        // before the inserts, which work on the fixture's storage.
        EngineFixture::SetUp();
        admin = insertUser(QStringLiteral("admin"), true).userId();
        admin2 = insertUser(QStringLiteral("admin2"), true).userId();
        suspendedAdmin = insertUserWith(QStringLiteral("suspendedAdmin"), UserStatus::Suspended, true);
        // These names show up in the explanations expected later, as in "for user Pat Plain". The
        // user doomed gets no first or last name and appears there under its user name.
        UserProperties named;
        named.setFirstName(QStringLiteral("Pat"));
        named.setLastName(QStringLiteral("Plain"));
        plain = insertUserWith(QStringLiteral("plain"), UserStatus::Active, false, named);
        suspendedUser = insertUserWith(QStringLiteral("suspendedUser"), UserStatus::Suspended, false);
        doomed = insertUserWith(QStringLiteral("doomed"), UserStatus::DeletionInProgress, false);
        noRooms = insertUserWith(QStringLiteral("noRooms"), UserStatus::Active, false,
                                 personal(GlobalPermissions::allDenied()));
        onlyPublic = insertUserWith(
            QStringLiteral("onlyPublic"), UserStatus::Active, false,
            personal(GlobalPermissions::Builder().canCreatePrivateRoom(PermissionState::Denied).build()));
        noPassword =
            insertUserWith(QStringLiteral("noPassword"), UserStatus::Active, false,
                           personal(GlobalPermissions::Builder().canChangePassword(PermissionState::Denied).build()));
        // Starts from the stored properties of noPassword, so the denial of canChangePassword is
        // carried over and the forced flag is the only difference between the properties of the
        // two. The password table relies on this to show what the flag does alone.
        UserProperties forcedProperties = m_cache->userDao()->selectUserByUserId(noPassword).properties();
        forcedProperties.setIsUserForcedToChangeItsPassword(true);
        forced = insertUserWith(QStringLiteral("forced"), UserStatus::Active, false, forcedProperties);
        secretive = insertUserWith(QStringLiteral("secretive"), UserStatus::Active, false,
                                   personal(GlobalPermissions::Builder()
                                                .canSeeOtherUsersPropertiesPersonalDetails(PermissionState::Denied)
                                                .build()));
    }

    // Wraps a permission set in otherwise default properties, so users made with it have no first
    // or last name.
    static UserProperties personal(const GlobalPermissions &permissions)
    {
        UserProperties properties;
        properties.setPersonalGlobalPermissions(permissions);
        return properties;
    }

    // Through the engine, so that kept watchers hear of it.
    void updateUser(qint64 userId, UserStatus::Value status, bool isAdmin,
                    const std::function<void(UserProperties &)> &change = {})
    {
        // Name, password hash and creation time are taken from the stored user, and so are the
        // properties unless change edits them. Status and administrator role are replaced on every
        // call, so a caller has to repeat the value it wants to keep: suspending admin2 passes
        // true again to leave the role in place.
        const User user = m_engine->userEngine()->userByUserId(userId);
        UserProperties properties = user.properties();
        if (change)
            change(properties);
        // The modification time passed is one above the stored one: for plain, inserted with 200,
        // the first call passes 201. A refused update is reported here, where it happens, and not
        // only as a missing signal later on.
        EXPECT_FALSE(m_engine->userEngine()
                         ->updateUser(User(userId, user.userName(), user.passwordHash(), status, isAdmin, properties,
                                           user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1))
                         .isRefused());
    }

    // Takes the constructor arguments of the watcher without the engine, which is added last. The
    // watcher is built only when check() calls the closure, so it decides within that row's trace
    // and on the data of that moment, and is gone once its permission has been read. The arguments
    // are taken by value because the closure outlives this call.
    template <typename Watcher, typename... Args>
    std::function<Permission()> decide(Args... args)
    {
        return [=, this] { return Watcher(args..., m_engine).permission(); };
    }

    // The list of allowed current statuses comes last here, unlike in the constructor, so that
    // rows to which the current status does not matter can leave it out and accept them all.
    std::function<Permission()> setStatus(qint64 target, UserStatus::Value newStatus, qint64 requester,
                                          const QList<UserStatus> &allowed = UserStatus::allValues())
    {
        // The capture copies the list even though the parameter is a reference. That is needed,
        // because the default argument is a temporary that no longer exists when check() runs the
        // closure.
        return [=, this] {
            return SetUserStatusPermissionWatcher(target, allowed, newStatus, requester, m_engine).permission();
        };
    }

    static Permission granted() { return Permission::granted(); }
    // An empty explanation is a value of its own: check() compares it, so denied() does not match
    // a refusal that gives a reason.
    static Permission denied(const QString &explanation = QString()) { return Permission::denied(explanation); }
    static Permission deniedText(const char *explanation) { return denied(QString::fromUtf8(explanation)); }

    qint64 admin = 0, admin2 = 0, suspendedAdmin = 0, plain = 0, suspendedUser = 0, doomed = 0, noRooms = 0,
           onlyPublic = 0, noPassword = 0, forced = 0, secretive = 0;
    // Stands for a user who does not exist; the rows rely on the eleven inserts of SetUp not
    // reaching this id.
    static constexpr qint64 Unknown = 999999;
};

} // namespace

TEST_F(UserAdminPermissionWatchersTest, AdminAction)
{
    using W = AdminActionPermissionWatcher;
    // The suspended administrator still carries the administrator flag, so the flag alone is not
    // enough: the account must be active too. An unknown requester is refused with the same text
    // and not told that he was not found.
    check({
        {"active admin", decide<W>(admin), granted()},
        {"suspended admin", decide<W>(suspendedAdmin), deniedText("Admin rights required")},
        {"plain user", decide<W>(plain), deniedText("Admin rights required")},
        {"unknown requester", decide<W>(qint64(-1)), deniedText("Admin rights required")},
    });
    // Fixes the printed form as well: a prefix, the explanation, and a full stop that the
    // explanation itself does not contain.
    EXPECT_EQ(AdminActionPermissionWatcher(plain, m_engine).permission().toString(),
              "Permission denied: Admin rights required.");
}

TEST_F(UserAdminPermissionWatchersTest, SetUserStatus)
{
    // The two refusals for missing rights use transitions that the last rows grant to an active
    // administrator, so only the requester can be their cause. The allowed list is a condition
    // apart from the transition: Suspended to Active is a valid step, but with only Active in the
    // list the current status Suspended is refused.
    check({
        {"plain user", setStatus(suspendedUser, UserStatus::Active, plain), denied()},
        {"suspended admin", setStatus(plain, UserStatus::Suspended, suspendedAdmin), denied()},
        {"himself", setStatus(admin, UserStatus::Suspended, admin),
         deniedText("You can't set user status for yourself.")},
        {"unknown target", setStatus(Unknown, UserStatus::Suspended, admin), denied(EngineText::userNotFound(Unknown))},
        {"negative target", setStatus(-3, UserStatus::Suspended, admin), denied(EngineText::userNotFound(-3))},
        {"status not allowed now", setStatus(suspendedUser, UserStatus::Active, admin, {UserStatus::Active}),
         deniedText("Wrong current UserStatus: Suspended")},
        {"Active to Active", setStatus(plain, UserStatus::Active, admin),
         deniedText("Wrong user status transition for user Pat Plain: from Active to Active")},
        {"deletion cannot be undone into Active", setStatus(doomed, UserStatus::Active, admin),
         deniedText("Wrong user status transition for user doomed: from DeletionInProgress to Active")},
        {"suspend", setStatus(plain, UserStatus::Suspended, admin), granted()},
        {"suspend another admin", setStatus(admin2, UserStatus::Suspended, admin), granted()},
        {"reactivate", setStatus(suspendedUser, UserStatus::Active, admin), granted()},
        {"delete", setStatus(suspendedUser, UserStatus::DeletionInProgress, admin), granted()},
    });
}

TEST_F(UserAdminPermissionWatchersTest, SetUserAdminRole)
{
    const auto role = [this](qint64 target, qint64 requester, bool isAdmin) {
        return
            [=, this] { return SetUserAdminRolePermissionWatcher(target, requester, isAdmin, m_engine).permission(); };
    };
    // The row "himself" needs an active administrator as requester: when plain asks for himself,
    // the missing rights are reported first, without a text. Asking for the role the target
    // already has is refused in both directions. A suspended administrator is a valid target,
    // though not a valid requester.
    check({
        {"plain user", role(plain, plain, true), denied()},
        {"suspended admin", role(plain, suspendedAdmin, true), denied()},
        {"himself", role(admin, admin, false), deniedText("You can't enable or disable the admin role for yourself.")},
        {"unknown target", role(Unknown, admin, true), denied(EngineText::userNotFound(Unknown))},
        {"already admin", role(admin2, admin, true), deniedText("The user already is admin")},
        {"already not admin", role(plain, admin, false), deniedText("The user already is not admin")},
        {"grant", role(plain, admin, true), granted()},
        {"revoke", role(admin2, admin, false), granted()},
        {"revoke from a suspended admin", role(suspendedAdmin, admin, false), granted()},
    });
}

TEST_F(UserAdminPermissionWatchersTest, SetUserPassword)
{
    using W = SetUserPasswordPermissionWatcher;
    // There are two ways to a grant: an active administrator may set the password of a user who
    // exists, and others may set only their own, if they hold the right to change it. The users
    // noPassword and forced share the denial of that right, so the flag alone lets forced through.
    // A missing target is refused without a text here, unlike in the status and role tables.
    check({
        {"admin for another", decide<W>(plain, admin), granted()},
        {"admin for himself", decide<W>(admin, admin), granted()},
        {"admin for an unknown user", decide<W>(Unknown, admin), denied()},
        {"admin for a negative id", decide<W>(qint64(-1), admin), denied()},
        {"plain user for another", decide<W>(admin, plain), denied()},
        {"plain user for himself", decide<W>(plain, plain), granted()},
        {"denied the change", decide<W>(noPassword, noPassword), denied()},
        {"denied the change but forced to change", decide<W>(forced, forced), granted()},
        // A suspended administrator is a suspended user, who holds no global permission.
        {"suspended admin for himself", decide<W>(suspendedAdmin, suspendedAdmin), denied()},
        {"unknown requester for himself", decide<W>(Unknown, Unknown), denied()},
    });
}

TEST_F(UserAdminPermissionWatchersTest, UpdateUserProfile)
{
    using W = UpdateUserProfilePermissionWatcher;
    // Editing one's own profile needs no global permission, as noRooms shows. The state of the
    // target is asked before the rights of the requester: a running deletion stops an
    // administrator too, and plain is told that user -4 does not exist although he may not edit
    // others anyway.
    check({
        {"himself", decide<W>(plain, plain), granted()},
        {"himself without any permission", decide<W>(noRooms, noRooms), granted()},
        {"plain user for another", decide<W>(admin, plain), denied()},
        {"admin for another", decide<W>(plain, admin), granted()},
        {"suspended admin for another", decide<W>(plain, suspendedAdmin), denied()},
        {"account being deleted, himself", decide<W>(doomed, doomed), deniedText("User deletion is in progress.")},
        {"account being deleted, admin", decide<W>(doomed, admin), deniedText("User deletion is in progress.")},
        {"unknown target", decide<W>(Unknown, admin), denied(EngineText::userNotFound(Unknown))},
        {"negative target", decide<W>(qint64(-4), plain), denied(EngineText::userNotFound(-4))},
    });
}

TEST_F(UserAdminPermissionWatchersTest, SearchRenewAndSeeDetails)
{
    using Search = SearchUserPermissionWatcher;
    using Renew = CanRenewWebApiAccessTokenPermissionWatcher;
    using See = CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher;
    // Searching hangs on the right to create some kind of room: onlyPublic has lost private rooms
    // and still passes, noRooms has lost both kinds and fails. Renewing one's own token also needs
    // the right to change the password, so noPassword is refused there. An administrator may renew
    // for another user, but only for one who exists.
    check({
        {"search, plain user", decide<Search>(plain), granted()},
        {"search, may create public rooms only", decide<Search>(onlyPublic), granted()},
        {"search, may create no room", decide<Search>(noRooms), denied()},
        {"search, admin", decide<Search>(admin), granted()},
        {"search, suspended admin", decide<Search>(suspendedAdmin), denied()},
        {"search, unknown requester", decide<Search>(Unknown), denied()},
        {"renew, admin for another", decide<Renew>(plain, admin), granted()},
        {"renew, admin for an unknown user", decide<Renew>(Unknown, admin), denied()},
        {"renew, own token", decide<Renew>(plain, plain), granted()},
        {"renew, another's token", decide<Renew>(admin, plain), denied()},
        {"renew, may not change the password", decide<Renew>(noPassword, noPassword), denied()},
        {"renew, suspended admin", decide<Renew>(suspendedAdmin, suspendedAdmin), denied()},
        {"see, plain user", decide<See>(plain), granted()},
        {"see, personally denied", decide<See>(secretive), denied()},
        {"see, suspended admin", decide<See>(suspendedAdmin), denied()},
        {"see, unknown requester", decide<See>(Unknown), denied()},
    });

    // The server's basic set binds everybody but the active administrators.
    m_engine->serverPropertyEngine()->setBasicGlobalPermissions(
        GlobalPermissions::Builder(GlobalPermissions::allGranted())
            .canSeeOtherUsersPropertiesPersonalDetails(PermissionState::Denied)
            .canRenewWebApiAccessToken(PermissionState::Denied)
            .build());
    // The first table granted plain both of these requests, and nothing about him has changed
    // since, so the refusals come from the basic set alone. The watchers are built anew, which
    // shows that the change has reached the effective permissions and not just the kept watchers.
    check({
        {"see, basic denial", decide<See>(plain), denied()},
        {"see, admin above the basic denial", decide<See>(admin), granted()},
        {"renew, basic denial", decide<Renew>(plain, plain), denied()},
    });
}

TEST_F(UserAdminPermissionWatchersTest, KeptAdminWatcherLosesTheRightWithTheSuspension)
{
    // Here the requester himself is the user who changes, so the watcher has to follow its own
    // requester and not only a target.
    AdminActionPermissionWatcher watcher(admin2, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);
    EXPECT_TRUE(watcher.permission().isGranted());

    // The administrator flag stays true in both updates, so the status alone takes the right away
    // and gives it back.
    updateUser(admin2, UserStatus::Suspended, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(watcher.permission(), deniedText("Admin rights required"));

    updateUser(admin2, UserStatus::Active, true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(watcher.permission().isGranted());
}

TEST_F(UserAdminPermissionWatchersTest, KeptWatchersFollowTheTargetAndTheBasicPermissions)
{
    // Both watchers depend on plain, but in different parts: for status he is the target and admin
    // asks, for search he asks himself. One update can thus reach both, and the two counts show
    // which decision really moved.
    SetUserStatusPermissionWatcher status(plain, UserStatus::allValues(), UserStatus::Suspended, admin, m_engine);
    QSignalSpy statusChanged(&status, &PermissionWatcher::changed);
    SearchUserPermissionWatcher search(plain, m_engine);
    QSignalSpy searchChanged(&search, &PermissionWatcher::changed);
    EXPECT_TRUE(status.permission().isGranted());
    EXPECT_TRUE(search.permission().isGranted());

    updateUser(plain, UserStatus::Suspended, false);
    // The kept request still wants Suspended, so once the user is suspended it has become a step
    // from Suspended to Suspended and is refused.
    EXPECT_EQ(statusChanged.count(), 1);
    EXPECT_EQ(status.permission(),
              deniedText("Wrong user status transition for user Pat Plain: from Suspended to Suspended"));
    // Suspended, the user may search no more.
    EXPECT_EQ(searchChanged.count(), 1);
    EXPECT_FALSE(search.permission().isGranted());

    // A new nickname changes only the explanation: a different decision all the same.
    updateUser(plain, UserStatus::Suspended, false, [](UserProperties &p) { p.setNickname(QStringLiteral("Pat")); });
    // The nickname takes the place of first and last name in the text, so "Pat Plain" becomes
    // "Pat" while the refusal stays.
    EXPECT_EQ(statusChanged.count(), 2);
    EXPECT_EQ(status.permission(),
              deniedText("Wrong user status transition for user Pat: from Suspended to Suspended"));
    // The search refusal names nobody, so the new nickname leaves it equal and the count stays at
    // 1.
    EXPECT_EQ(searchChanged.count(), 1);

    // Restores the grant, so that the next step has something to take away; a search that was
    // already refused would send no signal.
    updateUser(plain, UserStatus::Active, false);
    EXPECT_EQ(searchChanged.count(), 2);
    EXPECT_TRUE(search.permission().isGranted());
    // Both room rights have to go: with private rooms alone denied the search would stay granted,
    // as the row for onlyPublic shows.
    m_engine->serverPropertyEngine()->setBasicGlobalPermissions(
        GlobalPermissions::Builder(GlobalPermissions::allGranted())
            .canCreatePrivateRoom(PermissionState::Denied)
            .canCreatePublicRoom(PermissionState::Denied)
            .build());
    EXPECT_EQ(searchChanged.count(), 3);
    EXPECT_FALSE(search.permission().isGranted());
}

TEST_F(UserAdminPermissionWatchersTest, KeptPasswordWatcherFollowsTheForcedFlag)
{
    // Target and requester are the same user, so the rules for one's own password apply and not
    // those for administrators.
    SetUserPasswordPermissionWatcher watcher(noPassword, noPassword, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);
    EXPECT_FALSE(watcher.permission().isGranted());

    // The flag is added to the stored properties, which keep the personal denial of
    // canChangePassword. The grant that follows therefore comes from the flag alone.
    updateUser(noPassword, UserStatus::Active, false,
               [](UserProperties &p) { p.setIsUserForcedToChangeItsPassword(true); });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(watcher.permission().isGranted());
}

TEST_F(UserAdminPermissionWatchersTest, CloneKeepsEveryField)
{
    // Owns the first clone and deletes it at the end of the test. The clones made with a null
    // parent have no such owner and are held by a unique_ptr.
    QObject owner;
    const SetUserStatusPermissionWatcher status(suspendedUser, {UserStatus::Active}, UserStatus::Active, admin,
                                                m_engine);
    PermissionWatcher *status2 = status.clone(&owner);
    EXPECT_EQ(status2->parent(), &owner);
    EXPECT_NE(dynamic_cast<SetUserStatusPermissionWatcher *>(status2), nullptr);
    // Shows that the allowed list was copied: a clone that accepted all statuses would grant the
    // step from Suspended to Active.
    EXPECT_EQ(status2->permission(), deniedText("Wrong current UserStatus: Suspended"));

    const SetUserAdminRolePermissionWatcher role(plain, admin, false, m_engine);
    const std::unique_ptr<PermissionWatcher> role2(role.clone(nullptr));
    // Shows that the false was copied: with true, the clone would be a request to make plain an
    // administrator, which admin is granted.
    EXPECT_EQ(role2->permission(), deniedText("The user already is not admin"));

    // The watcher cloned here is a temporary that ends with this statement, so the clone must not
    // lean on it afterwards.
    const std::unique_ptr<PermissionWatcher> renew(
        CanRenewWebApiAccessTokenPermissionWatcher(admin, plain, m_engine).clone(nullptr));
    EXPECT_NE(dynamic_cast<CanRenewWebApiAccessTokenPermissionWatcher *>(renew.get()), nullptr);
    // With target and requester swapped, admin would be asking for plain and would be granted, so
    // the refusal also shows that the ids kept their places.
    EXPECT_FALSE(renew->permission().isGranted());
    const std::unique_ptr<PermissionWatcher> profile(
        UpdateUserProfilePermissionWatcher(doomed, admin, m_engine).clone(nullptr));
    EXPECT_EQ(profile->permission(), deniedText("User deletion is in progress."));
}
