/*
 * Sends account requests to a running server as logged-in clients and checks the answer a client
 * gets against the user that ends up stored. Requests go out through the fixture's call<>() and
 * answer<>() helpers, and stored state is read back with storedUser(), hasPassword() or the user
 * engine, so an error answer that still wrote something is caught. Tables of cases run in order
 * inside one test and share its users, so a later row can depend on what an earlier one left. The
 * last two tests build request handlers directly, because they must change the requester between
 * the start of a request and the return of its password hash.
 */
#include "user_handler_fixture.h"

#include "create_user_request.h"
#include "create_user_response.h"
#include "directory_server_options.h"
#include "input_validators.h"
#include "login_throttle.h"
#include "force_user_to_change_its_password_request.h"
#include "force_user_to_change_its_password_response.h"
#include "import_users_request.h"
#include "impl/request_handler_factories.h"
#include "search_user_request.h"
#include "search_user_response.h"
#include "server_property_engine.h"
#include "set_basic_global_permissions_request.h"
#include "set_personal_global_permissions_request.h"
#include "set_user_admin_role_request.h"
#include "set_user_name_request.h"
#include "set_user_name_response.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "set_user_profile_fields_request.h"
#include "set_user_status_request.h"
#include "user_session_pool.h"

#include "commit_gate.h"
#include "response_error.h"

#include <QRegularExpression>

using namespace client_server_protocol;

namespace {

using UserAccountHandlersTest = UserHandlerFixture;

// Creation is checked twice: on the user in the answer, whose hash must be blank, and on the
// stored user, whose hash must be there. The first and last names travel in the properties, so the
// forced-change flag set here also has to come back in the answer.
TEST_F(UserAccountHandlersTest, ACreatedUserIsActiveAndAnsweredWithoutItsPassword)
{
    const LoggedInClient root = loggedInClient(m_root);
    UserProperties properties;
    properties.setFirstName(QStringLiteral("Carol"));
    properties.setIsUserForcedToChangeItsPassword(true);

    const auto created =
        call<CreateUserResponse>(root, CreateUserRequest(3, QStringLiteral("Carol"), QStringLiteral("s3cret!"), properties));
    // ASSERT stops the test on a null answer, since the lines below dereference it. The EXPECT
    // checks that follow let the test go on and report further differences.
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->error().errorCode(), 0) << errorOf(created).toStdString();
    const User &answered = created->createdUser();
    ASSERT_FALSE(answered.isNull());
    EXPECT_EQ(answered.userName(), QStringLiteral("Carol")); // neither trimmed nor lower-cased
    EXPECT_EQ(answered.status(), UserStatus(UserStatus::Active));
    EXPECT_FALSE(answered.isAdmin());
    // A new account counts as last modified at the moment of its creation, so the two times must
    // be equal, not merely close.
    EXPECT_EQ(answered.createdUtcMillis(), answered.lastModifiedUtcMillis());
    EXPECT_TRUE(answered.properties().isUserForcedToChangeItsPassword());
    EXPECT_TRUE(answered.passwordHash().isEmpty());

    const User stored = storedUser(answered.userId());
    EXPECT_EQ(stored.properties().firstName(), QStringLiteral("Carol"));
    EXPECT_FALSE(stored.passwordHash().isEmpty());
    // What is stored is not the plain result of passwordHashFromPassword(), so a password cannot
    // be checked by comparing with that function's output. The tests ask hasPassword() instead.
    EXPECT_NE(stored.passwordHash(), User::passwordHashFromPassword(QStringLiteral("s3cret!")));
    EXPECT_TRUE(hasPassword(answered.userId(), QStringLiteral("s3cret!")));
    // The same password without its last character has to fail, which shows that the check above
    // does not accept just anything.
    EXPECT_FALSE(hasPassword(answered.userId(), QStringLiteral("s3cret")));
}

// Each row spoils one input and expects its exact text. The name "dave" is valid and free, so in
// the rows that use it the refusal can come only from the password.
TEST_F(UserAccountHandlersTest, RefusedNamesAndPasswordsCreateNothing)
{
    const LoggedInClient root = loggedInClient(m_root);
    // The bounds are tested just outside: 0 characters against a minimum of 1, and 129 against a
    // maximum of 128. Name and password share the length texts but not the text for forbidden
    // characters: a space in a name is named in the message, while one in a password gets the
    // general wording.
    const struct {
        QString userName;
        QString password;
        QString error;
    } cases[] = {
        {QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("The \"ann\" username is already taken")},
        // A name may not differ from an existing one by letter case alone.
        {QStringLiteral("Ann"), QStringLiteral("pw"), QStringLiteral("The \"Ann\" username is already taken")},
        {QString(), QStringLiteral("pw"), QStringLiteral("Must be at least 1 characters")},
        {QStringLiteral("ann smith"), QStringLiteral("pw"),
         QStringLiteral("Use ASCII printable characters only (not allowed: space)")},
        {QString(129, QLatin1Char('a')), QStringLiteral("pw"), QStringLiteral("Must be max 128 characters long")},
        {QStringLiteral("dave"), QString(), QStringLiteral("Must be at least 1 characters")},
        {QStringLiteral("dave"), QString(129, QLatin1Char('p')), QStringLiteral("Must be max 128 characters long")},
        {QStringLiteral("dave"), QStringLiteral("pass word"),
         QStringLiteral("Use Latin letters, numbers, and special characters")},
    };
    // The number of users is compared after the whole table, so an account created under any name
    // despite an error answer would show.
    const qsizetype before = engine()->userEngine()->allUsers().users().size();
    quint32 requestId = 10;
    for (const auto &c : cases) {
        // Cut to 20 characters so that the 129-letter inputs do not flood the failure output.
        SCOPED_TRACE(c.userName.left(20).toStdString() + " / " + c.password.left(20).toStdString());
        const auto response = call<CreateUserResponse>(root, CreateUserRequest(++requestId, c.userName, c.password, {}));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 1);
        // The error code is 1 in each row, so only the text tells which rule refused the input.
        EXPECT_EQ(response->error().errorText(), c.error);
        EXPECT_TRUE(response->createdUser().isNull());
    }
    EXPECT_EQ(engine()->userEngine()->allUsers().users().size(), before);
}

// Here the input passes the validators and the failure comes later, in the engine. The client gets
// a general text while the log gets the detail with the id.
TEST_F(UserAccountHandlersTest, AnAccountTheEngineRefusesIsAnsweredWithoutItAndLoggedByTheEngine)
{
    const LoggedInClient root = loggedInClient(m_root);
    // The id the counter gives next is taken behind the engine.
    const qint64 takenId = storage()->userDao()->nextUserId() + 1;
    // If nextUserId() returned 7 above, the counter gives 8 next, and the squatter already holds 8
    // when "dave" is created. Another nextUserId() call between these lines and the request would
    // move the counter on and the collision would not happen.
    storeUser(User(takenId, QStringLiteral("squatter"), QString(), UserStatus::Active, false, UserProperties(), 1, 1));

    // Created after the login and the squatter's insertion, so that the count below covers the
    // creation request only.
    LogCapture log;
    const auto response =
        call<CreateUserResponse>(root, CreateUserRequest(3, QStringLiteral("dave"), QStringLiteral("pw"), {}));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorText(), QStringLiteral("Cannot create user"));
    EXPECT_TRUE(response->createdUser().isNull());
    // Once, as the engine words it (the client connection may log lines of its own).
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("User already exists")), 1) << log.text().toStdString();
    EXPECT_TRUE(log.criticals().contains(QStringLiteral("User already exists with userId= %1").arg(takenId)));
    // The refused creation must neither overwrite the account that holds the id nor leave "dave"
    // findable by name.
    EXPECT_EQ(storedUser(takenId).userName(), QStringLiteral("squatter"));
    EXPECT_TRUE(engine()->userEngine()->userByUserName(QStringLiteral("dave")).isNull());
}

// Every account change of a user who is not there: answered with the missing user's text, which the client
// needs and the log does not, and nothing stored or announced.
TEST_F(UserAccountHandlersTest, ChangesOfAMissingUserAreAnsweredByNameWithoutALogLine)
{
    const LoggedInClient root = loggedInClient(m_root);
    const qint64 gone = 424242;
    // The response types differ, so each row wraps its request in a function that returns only the
    // error text. The functions capture root and gone by reference and run later, in the loop,
    // where both are still alive.
    const struct {
        const char *name;
        std::function<QString()> send;
    } cases[] = {
        {"name",
         [&] { return errorOf(answer<SetUserNameResponse>(root, SetUserNameRequest(1, gone, QStringLiteral("x")))); }},
        {"password",
         [&] {
             return errorOf(answer<SetUserPasswordResponse>(
                 root, SetUserPasswordRequest(2, gone, QString(), QStringLiteral("pw"))));
         }},
        {"forced reset",
         [&] {
             return errorOf(
                 answer<ForceUserToChangeItsPasswordResponse>(root, ForceUserToChangeItsPasswordRequest(3, gone)));
         }},
        {"profile",
         [&] {
             return errorOf(
                 answer<SetUserProfileFieldsResponse>(root, SetUserProfileFieldsRequest(4, gone, UserProperties())));
         }},
        {"status",
         [&] {
             return errorOf(answer<SetUserStatusResponse>(root, SetUserStatusRequest(5, gone, UserStatus::Suspended)));
         }},
        {"administrator role",
         [&] { return errorOf(answer<SetUserAdminRoleResponse>(root, SetUserAdminRoleRequest(6, gone, true))); }},
        {"personal permissions",
         [&] {
             return errorOf(answer<SetPersonalGlobalPermissionsResponse>(
                 root, SetPersonalGlobalPermissionsRequest(7, gone, GlobalPermissions())));
         }},
    };
    const qsizetype usersBefore = engine()->userEngine()->allUsers().users().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row ties a critical line to the request that caused it. This
        // works because the request is sent by c.send(), not while the table is built.
        LogCapture log;
        EXPECT_EQ(c.send(), QStringLiteral("User not found by userId=424242."));
        EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
    }
    // Looking at the count as well as the id catches a change that created the missing user
    // instead of refusing it.
    EXPECT_EQ(engine()->userEngine()->allUsers().users().size(), usersBefore);
    EXPECT_TRUE(storedUser(gone).isNull());
}

// A name refused for its form or because another user holds it is answered as such, once the user is found.
TEST_F(UserAccountHandlersTest, ARefusedRenameWritesNothingAndLogsNothing)
{
    const LoggedInClient root = loggedInClient(m_root);
    // The snapshot is compared through toString() and not by name alone, so that a refused rename
    // which touched another printed field would fail too.
    const User before = storedUser(m_ann);
    LogCapture log;
    // The stored name is "bob". The answer repeats the name as the client typed it, not the name
    // of the account it clashes with.
    EXPECT_EQ(errorOf(answer<SetUserNameResponse>(root, SetUserNameRequest(1, m_ann, QStringLiteral("Bob")))),
              QStringLiteral("The \"Bob\" username is already taken"));
    EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
    EXPECT_EQ(storedUser(m_ann).toString(), before.toString());
}

// The refusals come first and are followed by a check that ann still has her old name. Only then
// do the renames that succeed run, because they change the names the refusals depend on.
TEST_F(UserAccountHandlersTest, RenamingKeepsNamesUniqueIgnoringCase)
{
    const LoggedInClient root = loggedInClient(m_root);
    const auto rename = [&](qint64 userId, const QString &userName) {
        // Being static, the counter goes on from call to call, so the renames carry the ids 21, 22
        // and so on.
        static quint32 requestId = 20;
        const auto response = call<SetUserNameResponse>(root, SetUserNameRequest(++requestId, userId, userName));
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a string. The lines below therefore handle a null answer themselves, and
        // "no answer" keeps it apart from the empty text of a success.
        EXPECT_NE(response, nullptr);
        EXPECT_EQ(response ? response->userId() : 0, userId);
        return response ? response->error().errorText() : QStringLiteral("no answer");
    };
    EXPECT_EQ(rename(424242, QStringLiteral("x")), QStringLiteral("User not found by userId=424242."));
    // Asking for exactly the name one already has is answered as taken, while the same name in
    // other letters is accepted further down.
    EXPECT_EQ(rename(m_ann, QStringLiteral("ann")), QStringLiteral("The \"ann\" username is already taken"));
    EXPECT_EQ(rename(m_ann, QStringLiteral("BOB")), QStringLiteral("The \"BOB\" username is already taken"));
    EXPECT_EQ(rename(m_ann, QStringLiteral("a b")),
              QStringLiteral("Use ASCII printable characters only (not allowed: space)"));
    EXPECT_EQ(storedUser(m_ann).userName(), QStringLiteral("ann"));

    // A user's own name in other letters is no clash.
    EXPECT_EQ(rename(m_ann, QStringLiteral("Ann")), QString());
    EXPECT_EQ(storedUser(m_ann).userName(), QStringLiteral("Ann"));
    EXPECT_EQ(rename(m_bob, QStringLiteral("robert")), QString());
    EXPECT_EQ(storedUser(m_bob).userName(), QStringLiteral("robert"));
}

// The rule turns on whose password is changed, not on the role: root must give the current
// password for its own account but none for bob's. Ann starts with the forced-change flag set, so
// the test can also see it cleared.
TEST_F(UserAccountHandlersTest, OwnPasswordChangesNeedTheCurrentPasswordAdministratorsToo)
{
    setPassword(m_ann, QStringLiteral("old-ann"));
    setPassword(m_root, QStringLiteral("old-root"));
    updateProperties(m_ann, [](UserProperties &p) { p.setIsUserForcedToChangeItsPassword(true); });
    const LoggedInClient ann = loggedInClient(m_ann);
    const LoggedInClient root = loggedInClient(m_root);
    const QString mismatch = QStringLiteral("Provided current password and real current password do not match.");

    // The client is held by pointer so that rows can switch between ann's and root's session.
    const struct {
        const LoggedInClient *client;
        qint64 target;
        QString current;
        QString next;
        QString error;
    } cases[] = {
        {&ann, m_ann, QStringLiteral("wrong"), QStringLiteral("new-ann"), mismatch},
        {&root, m_root, QString(), QStringLiteral("new-root"), mismatch},
        {&ann, m_ann, QStringLiteral("old-ann"), QStringLiteral("new ann"),
         QStringLiteral("Use Latin letters, numbers, and special characters")},
        {&ann, m_ann, QStringLiteral("old-ann"), QStringLiteral("new-ann"), QString()},
        // Another user's password needs none from an administrator.
        {&root, m_bob, QString(), QStringLiteral("new-bob"), QString()},
        // Last: a changed password ends the user's sessions a second later.
        {&root, m_root, QStringLiteral("old-root"), QStringLiteral("new-root"), QString()},
    };
    // The order of the rows matters. Ann's third row gives the right current password with a new
    // one that contains a space; because it is refused without a write, "old-ann" is still valid
    // when the next row uses it.
    quint32 requestId = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        SCOPED_TRACE(c.next.toStdString());
        const auto response =
            call<SetUserPasswordResponse>(*c.client, SetUserPasswordRequest(++requestId, c.target, c.current, c.next));
        ASSERT_NE(response, nullptr);
        // The answer names its target in refusals as well as in successes.
        EXPECT_EQ(response->userId(), c.target);
        EXPECT_EQ(response->error().errorText(), c.error);
    }
    EXPECT_TRUE(hasPassword(m_ann, QStringLiteral("new-ann")));
    // A successful change by the user herself lifts the forced-change flag that was set at the
    // start.
    EXPECT_FALSE(storedUser(m_ann).properties().isUserForcedToChangeItsPassword());
    // A target gone since admission.
    EXPECT_EQ(errorOf(answer<SetUserPasswordResponse>(root, SetUserPasswordRequest(39, 424242, QString(), QStringLiteral("x")))),
              QStringLiteral("User not found by userId=424242."));
    EXPECT_TRUE(hasPassword(m_root, QStringLiteral("new-root")));
    EXPECT_TRUE(hasPassword(m_bob, QStringLiteral("new-bob")));
}

// A held session that guesses its account's current password is paused as a login of that account would be: its
// wrong guesses count as failed logins from its address, and once they lock the account out there even the right
// password is refused unchecked, as the account's logins from there are.
TEST_F(UserAccountHandlersTest, WrongCurrentPasswordsCountAsFailedLoginsOfTheAccountAndPauseAsTheyDo)
{
    setPassword(m_ann, QStringLiteral("old-ann"));
    LoginThrottle *throttle = LoginThrottle::of(server());
    // With no refusal delay, the loop of wrong guesses does not have to sit through a wait after
    // each one.
    throttle->setRefusalDelayMsec(0);
    const LoggedInClient ann = loggedInClient(m_ann);
    const QString mismatch = QStringLiteral("Provided current password and real current password do not match.");
    quint32 requestId = 60;
    // Exactly kMaxFailures guesses are sent, and the last of them still gets the ordinary mismatch
    // text. The lock it causes shows only from the next request on.
    for (int i = 0; i < LoginThrottle::kMaxFailures; ++i) {
        // The guesses, "guess 0", "guess 1" and so on, contain a space, which a new password may
        // not. They are still answered as mismatches, so the current password is compared and not
        // refused for its form.
        const auto response = call<SetUserPasswordResponse>(
            ann, SetUserPasswordRequest(++requestId, m_ann, QStringLiteral("guess %1").arg(i), QStringLiteral("new")));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorText(), mismatch);
    }
    const QHostAddress here(QHostAddress::LocalHost);
    // The throttle is asked with the user name and the address, the same pair a login would be
    // counted under. Finding the lock there shows that password changes and logins share one
    // count.
    EXPECT_GT(throttle->lockoutRemainingMsec(QStringLiteral("ann"), here), 0);
    EXPECT_EQ(throttle->checkAdmission(QStringLiteral("ann"), here), LoginThrottle::CheckAdmission::LockedOut);

    // This request would have succeeded before the lock. Both the paused error and the unchanged
    // password are checked, as either alone could hide a change that went through.
    const auto paused = call<SetUserPasswordResponse>(
        ann, SetUserPasswordRequest(++requestId, m_ann, QStringLiteral("old-ann"), QStringLiteral("new-ann")));
    ASSERT_NE(paused, nullptr);
    EXPECT_TRUE(paused->error().isLoginsPaused()) << errorOf(paused).toStdString();
    EXPECT_TRUE(hasPassword(m_ann, QStringLiteral("old-ann")));
    // Other accounts from the same address are not paused by them.
    EXPECT_EQ(throttle->lockoutRemainingMsec(QStringLiteral("bob"), here), 0);
}

// The reset's temporary password opens the way to a new one even where users may not change their passwords.
TEST_F(UserAccountHandlersTest, AForcedResetGivesATemporaryPasswordThatTheUserMustReplace)
{
    const LoggedInClient root = loggedInClient(m_root);
    // Starting from all permissions granted and denying just this one leaves the missing right to
    // change passwords as the only obstacle. What lets ann past it is the forced-change flag that
    // the reset sets.
    engine()->serverPropertyEngine()->setBasicGlobalPermissions(
        GlobalPermissions::Builder(GlobalPermissions::allGranted()).canChangePassword(PermissionState::Denied).build());

    const auto reset = call<ForceUserToChangeItsPasswordResponse>(root, ForceUserToChangeItsPasswordRequest(40, m_ann));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->error().errorCode(), 0) << errorOf(reset).toStdString();
    EXPECT_EQ(reset->userId(), m_ann);
    const QString temporary = reset->newTemporaryPassword();
    // The temporary password is exactly 32 lower-case hexadecimal digits, which also fits the form
    // rules for passwords checked earlier.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(temporary).hasMatch()) << temporary.toStdString();
    EXPECT_TRUE(storedUser(m_ann).properties().isUserForcedToChangeItsPassword());
    EXPECT_TRUE(hasPassword(m_ann, temporary));

    // A session made after the change outlives the end of those that existed then.
    const LoggedInClient ann = loggedInClient(m_ann);
    // The temporary password is given as the current one: a forced change still has to prove
    // knowledge of it.
    const auto changed =
        call<SetUserPasswordResponse>(ann, SetUserPasswordRequest(41, m_ann, temporary, QStringLiteral("mine")));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->error().errorCode(), 0) << errorOf(changed).toStdString();
    // The flag goes with the first successful change, so the user is not asked to replace the
    // password she has just chosen.
    EXPECT_FALSE(storedUser(m_ann).properties().isUserForcedToChangeItsPassword());
    EXPECT_TRUE(hasPassword(m_ann, QStringLiteral("mine")));
}

// Only accounts of the directory server keep their passwords there; the server's own accounts may be reset while a
// directory server is in use.
TEST_F(UserAccountHandlersTest, AForcedResetIsRefusedOnlyForDirectoryUsers)
{
    // The options put a directory server in use for the whole server, and next only bob is marked
    // as coming from it. Ann stays a local account, so the two resets differ in nothing but the
    // user's own flag.
    engine()->serverPropertyEngine()->setDirectoryServerOptions(
        DirectoryServerOptions(true, HostPort(QStringLiteral("127.0.0.1"), 389), false, QString(), QString(), QString(),
                               QStringLiteral("uid"), false, 0, DirectoryFieldMapping()));
    updateProperties(m_bob, [](UserProperties &p) { p.setIsUserFromDirectoryServer(true); });
    // Kept so that the refusal can be shown to have left bob's password as it was, besides handing
    // out no temporary one.
    const QString bobsHash = storedUser(m_bob).passwordHash();
    const LoggedInClient root = loggedInClient(m_root);

    const auto refused = call<ForceUserToChangeItsPasswordResponse>(root, ForceUserToChangeItsPasswordRequest(50, m_bob));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error().errorText(),
              QStringLiteral("User password reset is not available when using Directory Server"));
    EXPECT_EQ(refused->userId(), m_bob);
    EXPECT_TRUE(refused->newTemporaryPassword().isEmpty());
    EXPECT_EQ(storedUser(m_bob).passwordHash(), bobsHash);

    // A missing user is reported as missing even while the directory server is in use, not with
    // the directory refusal.
    const auto unknown =
        call<ForceUserToChangeItsPasswordResponse>(root, ForceUserToChangeItsPasswordRequest(51, 424242));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->error().errorText(), QStringLiteral("User not found by userId=424242."));

    const auto own = call<ForceUserToChangeItsPasswordResponse>(root, ForceUserToChangeItsPasswordRequest(52, m_ann));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->error().errorCode(), 0) << errorOf(own).toStdString();
    EXPECT_TRUE(hasPassword(m_ann, own->newTemporaryPassword()));
}

// A profile request replaces the fields a user may edit as a whole, but the flags and personal
// permissions that travel in the same UserProperties type must keep their stored values.
TEST_F(UserAccountHandlersTest, ProfileFieldsReplaceTheProfileAndKeepOnlyTheFirstAddress)
{
    const GlobalPermissions personal = GlobalPermissions::Builder().canCreatePublicRoom(PermissionState::Denied).build();
    // Two of these values, the forced-change flag and the personal permissions, have to survive
    // the request. The other two, job title and nickname, are left out of it and have to be wiped.
    updateProperties(m_ann, [&](UserProperties &p) {
        p.setIsUserForcedToChangeItsPassword(true);
        p.setPersonalGlobalPermissions(personal);
        p.setJobTitle(QStringLiteral("old title"));
        p.setNickname(QStringLiteral("old nick"));
    });
    const LoggedInClient ann = loggedInClient(m_ann);

    UserProperties fields;
    fields.setFirstName(QStringLiteral("Ann"));
    fields.setPhoneNumbers({QStringLiteral("+1 555")});
    fields.setEmailAddresses({QStringLiteral("a@x.test"), QStringLiteral("b@x.test"), QStringLiteral("c@x.test")});
    // These two flags are an attempt to change through the profile what it does not govern. The
    // stored flags must stay the opposite of what is sent: forced change on, directory user off.
    fields.setIsUserFromDirectoryServer(true);
    fields.setIsUserForcedToChangeItsPassword(false);
    const auto response = call<SetUserProfileFieldsResponse>(ann, SetUserProfileFieldsRequest(60, m_ann, fields));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorCode(), 0) << errorOf(response).toStdString();

    const UserProperties stored = storedUser(m_ann).properties();
    EXPECT_EQ(stored.firstName(), QStringLiteral("Ann"));
    // A field left unset in the request is cleared, not kept, so a client must send the full
    // profile each time.
    EXPECT_EQ(stored.nickname(), QString());
    EXPECT_EQ(stored.jobTitle(), QString());
    EXPECT_EQ(stored.phoneNumbers(), QStringList{QStringLiteral("+1 555")});
    EXPECT_EQ(stored.emailAddresses(), QStringList{QStringLiteral("a@x.test")});
    EXPECT_TRUE(stored.isUserForcedToChangeItsPassword());
    EXPECT_FALSE(stored.isUserFromDirectoryServer());
    EXPECT_EQ(stored.personalGlobalPermissions(), personal);

    // With no address sent, the stored list holds one empty string and is not an empty list. Code
    // that tests the list for emptiness would therefore see an entry.
    const auto none = call<SetUserProfileFieldsResponse>(ann, SetUserProfileFieldsRequest(61, m_ann, UserProperties()));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(storedUser(m_ann).properties().emailAddresses(), QStringList{QString()});
}

// A display name is judged only when it would read otherwise than before: a user whose name met another's before
// the rule keeps an editable profile, but takes no new name of another user, whichever fields make it.
TEST_F(UserAccountHandlersTest, AProfileKeepsAsMuchOfItsNameAsItHadButTakesNoOtherUsers)
{
    // Written straight to storage, past the rule that would refuse it, to give ann a display name
    // that already clashes with root.
    updateProperties(m_ann, [](UserProperties &p) { p.setNickname(QStringLiteral("root")); });
    const LoggedInClient ann = loggedInClient(m_ann);
    // An empty result means success, so a missing answer is turned into a text of its own and
    // cannot pass for one.
    const auto setProfile = [&](quint32 requestId, const UserProperties &fields) {
        const auto response = call<SetUserProfileFieldsResponse>(ann, SetUserProfileFieldsRequest(requestId, m_ann, fields));
        return response ? errorOf(response) : QStringLiteral("no answer");
    };
    UserProperties fields;
    // " ROOT " reads the same as "root" once case and outer spaces are ignored, so the name counts
    // as unchanged and the job title is saved despite the clash.
    fields.setNickname(QStringLiteral(" ROOT "));
    fields.setJobTitle(QStringLiteral("keeper"));
    EXPECT_EQ(setProfile(80, fields), QString());
    EXPECT_EQ(storedUser(m_ann).properties().jobTitle(), QStringLiteral("keeper"));

    // With the nickname cleared, the first and last names make the display name. "B" and "ob" give
    // "B ob", which is taken as bob's name although a space divides it; "B obby" in the next
    // request matches nobody and is accepted.
    fields.setNickname(QString());
    fields.setFirstName(QStringLiteral("B"));
    fields.setLastName(QStringLiteral("ob"));
    EXPECT_EQ(setProfile(81, fields), QStringLiteral("The \"B ob\" username is already taken"));
    fields.setLastName(QStringLiteral("obby"));
    EXPECT_EQ(setProfile(82, fields), QString());

    SCOPED_TRACE("a field past its bound is refused before any name is judged, for a new user too");
    // For a bound of 65536 this makes 32769 one-letter entries. The letters alone would fit, but
    // joined with one separator between neighbours they come to 32769 + 32768 = 65537 characters,
    // one too many.
    fields.setPostalAddresses(QStringList(ProfileFieldInputValidator::MaxLength / 2 + 1, QStringLiteral("x")));
    EXPECT_EQ(setProfile(83, fields), QStringLiteral("Must be max 65536 characters long"));
    const LoggedInClient root = loggedInClient(m_root);
    // The same oversized fields are sent with a free name and a valid password, so creation can
    // fail only on the profile.
    const auto created =
        call<CreateUserResponse>(root, CreateUserRequest(84, QStringLiteral("erin"), QStringLiteral("pw"), fields));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(errorOf(created), QStringLiteral("Must be max 65536 characters long"));
}

TEST_F(UserAccountHandlersTest, StatusAndAdministratorRoleAreStored)
{
    const LoggedInClient root = loggedInClient(m_root);
    const auto suspended = call<SetUserStatusResponse>(root, SetUserStatusRequest(70, m_ann, UserStatus::Suspended));
    ASSERT_NE(suspended, nullptr);
    EXPECT_EQ(suspended->error().errorCode(), 0) << errorOf(suspended).toStdString();
    EXPECT_EQ(storedUser(m_ann).status(), UserStatus(UserStatus::Suspended));

    const auto admin = call<SetUserAdminRoleResponse>(root, SetUserAdminRoleRequest(71, m_bob, true));
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->error().errorCode(), 0) << errorOf(admin).toStdString();
    EXPECT_TRUE(storedUser(m_bob).isAdmin());
    // Granting the role to someone who already has it is an error, not a silent success.
    const auto again = call<SetUserAdminRoleResponse>(root, SetUserAdminRoleRequest(72, m_bob, true));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->error().errorCode(), 1); // refused on admission

    // Deletion in progress: answered, and the user is gone a second later.
    const auto deleting =
        call<SetUserStatusResponse>(root, SetUserStatusRequest(73, m_ann, UserStatus::DeletionInProgress));
    ASSERT_NE(deleting, nullptr);
    EXPECT_EQ(deleting->error().errorCode(), 0) << errorOf(deleting).toStdString();
    // The answer comes before the account is removed, so the test has to wait for the removal; a
    // check right after the answer would be too early.
    EXPECT_TRUE(waitFor([&] { return storedUser(m_ann).isNull(); }));
}

TEST_F(UserAccountHandlersTest, SearchFindsByNameWithoutHashesAndHidesOthersDetails)
{
    // Gives zed00 to zed11, padded to two digits. Twelve accounts are more than the ten a search
    // returns, so the limit and the ranking both come into play.
    for (int i = 0; i < 12; ++i)
        insertUser(QStringLiteral("zed%1").arg(i, 2, 10, QLatin1Char('0')));
    insertUser(QStringLiteral("a-zed"));
    const qint64 zara = insertUser(QStringLiteral("x-zara")).userId();
    updateProperties(m_ann, [](UserProperties &p) {
        p.setNickname(QStringLiteral("ZEDdy"));
        p.setPhoneNumbers({QStringLiteral("+1 555")});
    });
    updateProperties(zara, [](UserProperties &p) { p.setPhoneNumbers({QStringLiteral("+1 666")}); });
    finishTurn();
    // Only the right to see other users' personal details is taken away, so a missing phone number
    // below can be put down to it.
    engine()->serverPropertyEngine()->setBasicGlobalPermissions(GlobalPermissions::Builder(GlobalPermissions::allGranted())
                                                                    .canSeeOtherUsersPropertiesPersonalDetails(
                                                                        PermissionState::Denied)
                                                                    .build());
    const LoggedInClient ann = loggedInClient(m_ann);

    // Outer spaces and letter case do not count, so this searches for "ze".
    const auto found = call<SearchUserResponse>(ann, SearchUserRequest(80, QStringLiteral("  Ze ")));
    ASSERT_NE(found, nullptr);
    const QList<User> &users = found->foundUsers();
    // Fourteen users match: the twelve zed accounts, "a-zed", and ann by her nickname "ZEDdy". The
    // answer stops at ten, and "a-zed" must be among those left out because its match is not at
    // the start.
    ASSERT_EQ(users.size(), 10);
    for (const User &user : users)
        EXPECT_TRUE(user.passwordHash().isEmpty()) << user.userName().toStdString();
    // The phrase at the start of a name comes before one further in.
    for (const User &user : users)
        EXPECT_NE(user.userName(), QStringLiteral("a-zed"));

    // "zar" stands inside "x-zara", so a match further in is found when nothing ranks before it.
    // The phone number stored for that user must be missing from the answer.
    const auto near = call<SearchUserResponse>(ann, SearchUserRequest(81, QStringLiteral("zar")));
    ASSERT_NE(near, nullptr);
    ASSERT_EQ(near->foundUsers().size(), 1);
    EXPECT_TRUE(near->foundUsers().constFirst().properties().phoneNumbers().isEmpty());
    // Ann finds herself by nickname and still sees her own phone number: the denied permission
    // concerns other users only.
    const auto own = call<SearchUserResponse>(ann, SearchUserRequest(82, QStringLiteral("zeddy")));
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->foundUsers().size(), 1);
    EXPECT_EQ(own->foundUsers().constFirst().properties().phoneNumbers(), QStringList{QStringLiteral("+1 555")});

    // A phrase of spaces is empty once trimmed and finds nobody, instead of matching everyone.
    const auto empty = call<SearchUserResponse>(ann, SearchUserRequest(83, QStringLiteral("   ")));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->foundUsers().isEmpty());
}

// An administrator's request that waits for the password pool is judged again when its hash comes back: one whose
// administrator was demoted meanwhile is answered with the refusal its rule gives now, one whose administrator was
// suspended as one without a session; neither writes anything nor hands a password over.
TEST_F(UserAccountHandlersTest, ARequestThatWaitedForThePoolActsOnlyForARequesterWhoStillStands)
{
    setPassword(m_ann, QStringLiteral("ann-own"));
    // Each change replaces the whole User with a copy that differs in one argument. The flag
    // selects the expected text: a demoted requester still has an account but lacks the right,
    // while a suspended one is treated as not logged in.
    const struct {
        const char *label;
        std::function<void(User &requester)> change;
        bool isRefusedByRule;
    } changes[] = {
        {"demoted",
         [](User &requester) {
             requester =
                 User(requester.userId(), requester.userName(), requester.passwordHash(), requester.status(), false,
                      requester.properties(), requester.createdUtcMillis(), requester.lastModifiedUtcMillis());
         },
         true},
        {"suspended",
         [](User &requester) {
             // The administrator role stays true here, so the refusal can come only from the
             // status.
             requester = User(requester.userId(), requester.userName(), requester.passwordHash(),
                              UserStatus(UserStatus::Suspended), true, requester.properties(),
                              requester.createdUtcMillis(), requester.lastModifiedUtcMillis());
         },
         false},
    };
    // Four requests under two changes give eight rows. The row number goes into the new names, so
    // a user created by one row cannot be mistaken for one from another.
    const struct {
        const char *label;
        std::function<std::unique_ptr<Request>(int row)> request;
    } requests[] = {
        {"create",
         [](int row) {
             return std::make_unique<CreateUserRequest>(1, QStringLiteral("made%1").arg(row), QStringLiteral("s3cret!"),
                                                        UserProperties());
         }},
        {"set another's password",
         [this](int) {
             return std::make_unique<SetUserPasswordRequest>(2, m_ann, QString(), QStringLiteral("taken-over"));
         }},
        {"force a temporary password",
         [this](int) { return std::make_unique<ForceUserToChangeItsPasswordRequest>(3, m_ann); }},
        {"import",
         [](int row) {
             return std::make_unique<ImportUsersRequest>(
                 4,
                 QList<UserToImport>{UserToImport(QStringLiteral("imported%1").arg(row), QStringLiteral("s3cret!"),
                                                  UserStatus(UserStatus::Active), true, UserProperties(), {}, {})});
         }},
    };
    int row = 0;
    for (const auto &change : changes) {
        for (const auto &request : requests) {
            SCOPED_TRACE(std::string(change.label) + " x " + request.label);
            ++row;
            // Each row needs a new administrator, because the previous one has been demoted or
            // suspended in storage.
            const qint64 requesterId = insertUser(QStringLiteral("admin%1").arg(row), true).userId();
            finishTurn();
            const std::unique_ptr<Request> sent = request.request(row);
            // Building the handler here, instead of sending through a client, gives the test a
            // hold on the moment between the start of the request and the return of its hash.
            RequestHandler *handler = network_message_processor_impl::createRequestHandler(
                *sent, requesterId, QByteArray(), server(), QByteArray());
            ASSERT_NE(handler, nullptr);
            std::shared_ptr<Response> answer;
            QString errorText;
            // The handler is also the context object, so the connection ends with it. The captured
            // pointer takes over the response, which is then still there after the handler has
            // been deleted.
            QObject::connect(handler, &RequestHandler::responseCreated, handler,
                             [&](Response *response) { answer.reset(response); });
            QObject::connect(handler, &RequestHandler::failedWithoutResponse, handler,
                             [&](const QString &text) { errorText = text; });
            // The handler deletes itself when done, and QPointer turns null at that point. That is
            // the signal the wait below looks for; the raw pointer must not be used after the
            // start.
            const QPointer<RequestHandler> running = handler;
            handler->startAndDeleteLater();
            // The change comes while the hash is on the pool.
            User requester = storedUser(requesterId);
            // The pool's result comes back as an event, so it is handled once waitFor() lets
            // events run, after the changed requester has been stored.
            change.change(requester);
            storeUser(requester);
            ASSERT_TRUE(waitFor([&] { return running.isNull(); }));

            // The answer a refused dispatch gives: the request's error answer where it has one, else the error
            // event.
            const QString refusal = answer ? answer->error().errorText() : errorText;
            // Only the start is compared, because the rest of the text depends on the request.
            EXPECT_TRUE(refusal.startsWith(change.isRefusedByRule
                                               ? QStringLiteral("Permission denied")
                                               : QStringLiteral("You need to login first to perform this action: ")))
                << refusal.toStdString();
            // The cast gives null for the other response types and for a request that failed
            // without a response, so the check applies to the forced reset alone.
            if (const auto forced = std::dynamic_pointer_cast<ForceUserToChangeItsPasswordResponse>(answer))
                EXPECT_TRUE(forced->newTemporaryPassword().isEmpty());
            EXPECT_TRUE(engine()->userEngine()->userByUserName(QStringLiteral("made%1").arg(row)).isNull());
            EXPECT_TRUE(engine()->userEngine()->userByUserName(QStringLiteral("imported%1").arg(row)).isNull());
            // Ann is shared by the rows, so a password or flag written in one of them would also
            // fail the rows after it.
            EXPECT_TRUE(hasPassword(m_ann, QStringLiteral("ann-own")));
            EXPECT_FALSE(storedUser(m_ann).properties().isUserForcedToChangeItsPassword());
        }
    }
}

// Writes a change in the turn that hands a pool's result back, lets the hand-over run in it, and then settles that
// turn: committed, or rolled back as a turn whose write fails.
class ChangeInTheHandOversTurn : public QObject
{
public:
    ChangeInTheHandOversTurn(std::function<void()> change, bool rollsBack)
        : m_change(std::move(change))
        , m_rollsBack(rollsBack)
    {
        // A filter on the application object sees events before their receivers do, so the test
        // need not know which internal object receives the pool's result.
        QCoreApplication::instance()->installEventFilter(this);
    }
    // The change refers to locals of the test by reference, so the filter has to be gone before
    // they are.
    ~ChangeInTheHandOversTurn() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Makes the filter act once, and lets the test verify that it acted at all.
    bool hasChanged = false;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // PoolCall hands its results over with QEvent::User.
        if (event->type() != QEvent::User || hasChanged)
            return false;
        // Set before the change and the delivery, so that another QEvent::User arriving while they
        // run passes through untouched.
        hasChanged = true;
        m_change();
        // The change must have left a turn open. Otherwise the continuation would run outside it,
        // and the commit or rollback below would settle nothing of the change.
        EXPECT_TRUE(CommitGate::isHolding());
        // Calling event() directly delivers the result without passing the application's filters
        // again, and runs the continuation while the turn is still unsettled.
        receiver->event(event);
        if (m_rollsBack)
            CommitGate::rollBack();
        else
            CommitGate::commitNow();
        // The event has been delivered by hand already; returning true keeps Qt from delivering it
        // a second time.
        return true;
    }

private:
    std::function<void()> m_change;
    bool m_rollsBack;
};

// A continuation judged in the very turn that demotes or suspends its requester is told its refusal only once that
// turn is committed. When the turn rolls back, the requester never lost his standing: he is answered as every answer
// of a turn that rolls back is, with the request's failure answer, never with a refusal he did not earn nor left
// without any answer; nothing is created either way.
TEST_F(UserAccountHandlersTest, AContinuationRefusedInTheTurnOfAChangeThatRollsBackIsAnsweredAsThatTurnsFailure)
{
    // Two changes, each committed and rolled back. The committed rows expect the refusal that fits
    // the change, while both rolled-back rows expect the same storage failure text.
    const struct {
        const char *label;
        bool isDemotion;
        bool rollsBack;
        QString answerStart;
    } cases[] = {
        {"demoted, committed", true, false, QStringLiteral("Permission denied")},
        {"demoted, rolled back", true, true, ResponseError::storageFailure().errorText()},
        {"suspended, committed", false, false, QStringLiteral("You need to login first to perform this action: ")},
        {"suspended, rolled back", false, true, ResponseError::storageFailure().errorText()},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ++row;
        const qint64 requesterId = insertUser(QStringLiteral("turnadmin%1").arg(row), true).userId();
        // Ends the turn of the insertion, so that a rollback later undoes only the change and the
        // administrator himself remains.
        finishTurn();
        const CreateUserRequest request(1, QStringLiteral("turnmade%1").arg(row), QStringLiteral("s3cret!"),
                                        UserProperties());
        RequestHandler *handler = network_message_processor_impl::createRequestHandler(
            request, requesterId, QByteArray(), server(), QByteArray());
        ASSERT_NE(handler, nullptr);
        // Counted over both signals, so that a handler which answers twice, or through both ways,
        // fails as surely as one that stays silent.
        int answers = 0;
        QString answered;
        QObject::connect(handler, &RequestHandler::responseCreated, handler, [&](Response *response) {
            ++answers;
            answered = response->error().errorText();
            delete response;
        });
        QObject::connect(handler, &RequestHandler::failedWithoutResponse, handler, [&](const QString &text) {
            ++answers;
            answered = text;
        });
        const QPointer<RequestHandler> running = handler;
        {
            // The filter is in place before the handler starts, so the hand-over cannot slip past
            // it. The block ends its life before the stored state is checked.
            ChangeInTheHandOversTurn change(
                [&] {
                    const User user = storedUser(requesterId);
                    // A demotion alters only the role and a suspension only the status, so each
                    // row tests one reason for refusal.
                    storeUser(User(user.userId(), user.userName(), user.passwordHash(),
                                   c.isDemotion ? user.status() : UserStatus(UserStatus::Suspended),
                                   c.isDemotion ? false : user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                   user.lastModifiedUtcMillis()));
                },
                c.rollsBack);
            handler->startAndDeleteLater();
            ASSERT_TRUE(waitFor([&] { return running.isNull(); }));
            // Without this check a row could pass although the filter never saw the hand-over. It
            // stands inside the block because the filter ends there.
            ASSERT_TRUE(change.hasChanged);
        }
        EXPECT_EQ(answers, 1);
        EXPECT_TRUE(answered.startsWith(c.answerStart)) << answered.toStdString();
        // Only the committed demotion leaves the requester without the role: !true || false is
        // false. Rolled back it gives !true || true, so he is an administrator again, and the
        // suspended rows never touched the role.
        EXPECT_EQ(storedUser(requesterId).isAdmin(), !c.isDemotion || c.rollsBack);
        EXPECT_TRUE(engine()->userEngine()->userByUserName(QStringLiteral("turnmade%1").arg(row)).isNull());
    }
}

} // namespace
