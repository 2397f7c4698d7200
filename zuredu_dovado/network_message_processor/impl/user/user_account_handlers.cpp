/*
 * Carries out account administration: each handler judges its request, changes the account through
 * the user engine and answers with an error text or success. Changes to an existing account go
 * through changeUserErrorText, whose callback gets the user as it is now and returns a rebuilt
 * one, or nullopt to leave it alone. Handlers that need no password hashing do this within
 * handle(). Those that do start in startAndDeleteLater(), continue in callbacks and end in
 * answer(), which calls finalize(). Between those steps the account may change or vanish, so facts
 * checked earlier are checked again before storing.
 */
#include "user/user_account_handlers.h"

#include "user/user_handler_util.h"

#include "create_user_response.h"
#include "engine.h"
#include "engine_text.h"
#include "force_user_to_change_its_password_response.h"
#include "input_validators.h"
#include "login_throttle.h"
#include "password_store.h"
#include "requester_standing.h"
#include "search_user_response.h"
#include "set_user_name_response.h"
#include "set_user_password_response.h"
#include "tesmar_user_name_input_validator.h"
#include "user_admin_permission_watchers.h"
#include "user_engine.h"
#include "user_set.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The first failing rule's text, empty when both the name and the exact and case-blind uniqueness pass.
QString userNameRefusal(Engine *engine, const QString &userName, qint64 exceptUserId)
{
    // The validator's own rules come first, so a malformed name gets their text and not the one
    // about a taken name.
    const InputValidationResult result = TesmarUserNameInputValidator(engine).validate(userName);
    if (!result.isValid())
        return result.errorText();
    // Renaming passes the account's own id as the exception, so "anna" can become "Anna" without
    // colliding with itself. Creation has no id yet and passes 0.
    if (isUserNameTakenIgnoringCase(engine, userName, exceptUserId))
        return userNameTakenText(userName);
    return QString();
}

// Judges the plain text, so it has to run before hashing: the hash no longer shows what the rule
// looks at.
QString passwordRefusal(const QString &password)
{
    const InputValidationResult result = PasswordInputValidator(1).validate(password);
    return result.isValid() ? QString() : result.errorText();
}

const QString kCannotCreateUser = QStringLiteral("Cannot create user");
const QString kCurrentPasswordMismatch =
    QStringLiteral("Provided current password and real current password do not match.");
const QString kPasswordNotStored = QStringLiteral("The password could not be stored");

} // namespace

CreateUserRequestHandler::CreateUserRequestHandler(const RequestType &request)
    : m_request(request)
{
}

// The first refusal wins, in the order name, password, properties. All of these run before the
// costly hashing, so a request that fails them never reaches the password store.
void CreateUserRequestHandler::startAndDeleteLater()
{
    QString refusal = userNameRefusal(m_server->engine(), m_request.userName(), 0);
    if (refusal.isEmpty())
        refusal = passwordRefusal(m_request.password());
    if (refusal.isEmpty())
        refusal = userPropertiesRefusal(m_request.userProperties());
    if (!refusal.isEmpty()) {
        answer(refusal, User());
        return;
    }
    PasswordStore::makeStoredFormAsync(User::passwordHashFromPassword(m_request.password()), this,
                                       [this](const QString &storedForm) { create(storedForm); });
}

// Second half of the creation, run when the hashing is done; an empty form means that it failed.
// Only the name is judged again, because its uniqueness depends on other accounts, while the
// password and properties come from the unchanged request.
void CreateUserRequestHandler::create(const QString &storedPassword)
{
    if (storedPassword.isEmpty()) {
        answer(kCannotCreateUser, User());
        return;
    }
    // The name may have been taken while the password was hashed.
    Engine *engine = m_server->engine();
    const QString refusal = userNameRefusal(engine, m_request.userName(), 0);
    if (!refusal.isEmpty()) {
        answer(refusal, User());
        return;
    }
    UserEngine *users = engine->userEngine();
    const qint64 userId = users->nextUserId();
    // One clock reading serves as both creation and modification time, so a new account starts
    // with the two equal.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const User created(userId, m_request.userName(), storedPassword, UserStatus::Active, false,
                       m_request.userProperties(), now, now);
    // True means the engine refused the user. The reason goes to the log, and the client gets only
    // the general text.
    if (users->createUser(created).logIfRefused()) {
        answer(kCannotCreateUser, User());
        return;
    }
    qInfo().noquote() << "User" << created.userName() << "userId=" << userId << "created by userId=" << m_userId;
    // Even the salted form of a password stays on the server.
    answer(QString(), User(created.userId(), created.userName(), QString(), created.status(), created.isAdmin(),
                           created.properties(), created.createdUtcMillis(), created.lastModifiedUtcMillis()));
}

// An empty text means success. Refusals pass a null User, so the response has the same shape
// either way.
void CreateUserRequestHandler::answer(const QString &errorText, const User &createdUser)
{
    finalize(new CreateUserResponse(m_request.requestId(),
                                    errorText.isEmpty() ? ResponseError() : ResponseError(errorText), createdUser));
}

SetUserNameRequestHandler::SetUserNameRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetUserNameRequestHandler::failureResponse(const ResponseError &failure) const
{
    return new SetUserNameResponse(m_request.requestId(), failure, m_request.userId());
}

Response *SetUserNameRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const qint64 userId = m_request.userId();
    // A missing user is answered before the name is judged.
    QString refusal;
    // The callback has run by the time changeUserErrorText returns, which is why it can report
    // through the captured refusal. A refused name gives nullopt: the account stays as it is, the
    // returned text is empty and refusal alone holds the reason.
    const QString missing = changeUserErrorText(engine, userId, [&](const User &user) -> std::optional<User> {
        refusal = userNameRefusal(engine, m_request.userName(), userId);
        if (!refusal.isEmpty())
            return std::nullopt;
        // Everything but the name comes from the user handed to the callback, not from an earlier
        // read, so the rename does not undo other changes.
        return rebuiltUser(user, m_request.userName(), user.passwordHash(), user.status(), user.isAdmin(),
                           user.properties());
    });
    if (!missing.isEmpty())
        refusal = missing;
    return new SetUserNameResponse(m_request.requestId(), refusal.isEmpty() ? ResponseError() : ResponseError(refusal),
                                   userId);
}

SetUserPasswordRequestHandler::SetUserPasswordRequestHandler(const RequestType &request)
    : m_request(request)
{
}

// Covers a handler destroyed between reserving a check and its outcome. Without this the
// reservation would outlive it and keep others waiting.
SetUserPasswordRequestHandler::~SetUserPasswordRequestHandler()
{
    releaseCheck();
}

// Chooses between two routes: an active administrator acting on someone else goes straight to the
// new password, and everybody else must first prove the current one. That includes a requester
// without the administrator role who names another user; the password asked for is then the
// target's.
void SetUserPasswordRequestHandler::startAndDeleteLater()
{
    UserEngine *users = m_server->engine()->userEngine();
    const User target = users->userByUserId(m_request.userId());
    if (target.isNull()) {
        answer(EngineText::userNotFound(m_request.userId()));
        return;
    }
    const bool isOwnPassword = m_request.userId() == m_userId;
    if (!isOwnPassword && RequesterStanding::isActiveAdmin(users->userByUserId(m_userId))) {
        // The empty form tells store() that no current password was checked, so it skips the
        // comparison with the stored one.
        setNewPassword(QString());
        return;
    }
    // Name and address are fixed here for the whole request. Reserving, releasing and recording
    // must use the same pair, even if the account is renamed while a check is waiting or running.
    m_account = target.userName();
    m_requesterAddress = peerAddress();
    admitCurrentPasswordCheck();
}

// Obtains a place for one password check before any hashing is done. It may run several times for
// a request, since a full throttle calls it again when a place is released.
void SetUserPasswordRequestHandler::admitCurrentPasswordCheck()
{
    LoginThrottle *throttle = LoginThrottle::of(m_server);
    switch (throttle->reserveCheck(m_account, m_requesterAddress)) {
    case LoginThrottle::CheckAdmission::LockedOut: {
        // Read for the log line, which rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2
        // s, and 1 ms still gives 1 s instead of 0.
        const qint64 lockoutMsec = throttle->lockoutRemainingMsec(m_account, m_requesterAddress);
        qWarning().noquote() << "The password change of userId=" << m_request.userId() << "by userId=" << m_userId
                             << "from" << m_requesterAddress.toString()
                             << "is refused without a check of its current password: locked out by failed logins"
                                " for another"
                             << (lockoutMsec + 999) / 1000 << "s";
        // Nothing is reserved on this path, so the release inside answer() has no effect. The
        // refusal itself is held back by the throttle's delay.
        continueAfter(throttle->refusalDelayMsec(), [this] { answer(ResponseError::loginsPaused()); });
        return;
    }
    case LoginThrottle::CheckAdmission::Full:
        // A released place is not handed over but only a reason to ask again. The retry goes
        // through the whole switch, as the account may have been locked out in the meantime.
        throttle->waitForCheckRelease(m_requesterAddress, this, [this] { admitCurrentPasswordCheck(); });
        return;
    case LoginThrottle::CheckAdmission::Reserved:
        // From here on the handler owes a release. The pointer doubles as the mark of that debt,
        // and being a QPointer it turns null if the throttle is destroyed first.
        m_reservedIn = throttle;
        break;
    }
    // Failures of the account from elsewhere slow its checks down as they slow its logins.
    if (const int delayMsec = throttle->accountDelayMsec(m_account); delayMsec > 0) {
        // The reservation is kept during the delay, so a slowed check goes on occupying its place.
        continueAfter(delayMsec, [this] { checkCurrentPassword(); });
        return;
    }
    checkCurrentPassword();
}

// Reads the account again, because waiting for a place or for the delay may have taken long enough
// for it to be deleted. That exit still holds the reservation, which answer() gives back.
void SetUserPasswordRequestHandler::checkCurrentPassword()
{
    const User target = m_server->engine()->userEngine()->userByUserId(m_request.userId());
    if (target.isNull()) {
        answer(EngineText::userNotFound(m_request.userId()));
        return;
    }
    // Kept beside the check and passed on to store(), where it shows whether the password that was
    // proved is still the account's password.
    const QString storedForm = target.passwordHash();
    PasswordStore::checkAsync(storedForm, User::passwordHashFromPassword(m_request.currentPassword()), this,
                              [this, storedForm](PasswordStore::CheckResult result) {
                                  // Released first: the outcome takes the reservation's place.
                                  releaseCheck();
                                  LoginThrottle *throttle = LoginThrottle::of(m_server);
                                  if (result == PasswordStore::CheckResult::Mismatch) {
                                      qWarning().noquote()
                                          << "The password change of userId=" << m_request.userId()
                                          << "by userId=" << m_userId << "from" << m_requesterAddress.toString()
                                          << "failed: wrong current password";
                                      // The result is the length of the lockout this failure leads
                                      // to, zero or less when there is none. The client gets the
                                      // same mismatch answer in both cases.
                                      const qint64 lockoutMsec =
                                          throttle->recordFailure(m_account, m_requesterAddress, m_account);
                                      if (lockoutMsec > 0) {
                                          qWarning().noquote() << "Logins of userId=" << m_request.userId() << "from"
                                                               << m_requesterAddress.toString()
                                                               << "are locked out for" << lockoutMsec / 1000
                                                               << "s after repeated failures";
                                      }
                                      answer(kCurrentPasswordMismatch);
                                      return;
                                  }
                                  // Recorded as soon as the current password matches. If the new
                                  // password is refused afterwards, the success still counts.
                                  throttle->recordSuccess(m_account, m_requesterAddress);
                                  setNewPassword(storedForm);
                              });
}

// May be called repeatedly: after the check, from answer() and from the destructor. Clearing the
// pointer makes later calls do nothing; otherwise one reservation would be released more than
// once.
void SetUserPasswordRequestHandler::releaseCheck()
{
    if (LoginThrottle *throttle = m_reservedIn.data())
        throttle->releaseCheck(m_account, m_requesterAddress);
    m_reservedIn = nullptr;
}

// checkedStoredForm: the stored form the current password matched; empty when none had to be given.
void SetUserPasswordRequestHandler::setNewPassword(const QString &checkedStoredForm)
{
    // Judged after the current password, so a request wrong in both is answered with the mismatch
    // and counts as a failed check.
    const QString refusal = passwordRefusal(m_request.newPassword());
    if (!refusal.isEmpty()) {
        answer(refusal);
        return;
    }
    PasswordStore::makeStoredFormAsync(
        User::passwordHashFromPassword(m_request.newPassword()), this,
        [this, checkedStoredForm](const QString &storedForm) { store(checkedStoredForm, storedForm); });
}

// Final step of both routes. Suppose two requests prove the same stored form F1 and the first
// stores F2: the second then finds F2 instead of F1 and is refused. An administrator's change has
// no form to compare and replaces whatever is stored.
void SetUserPasswordRequestHandler::store(const QString &checkedStoredForm, const QString &newStoredForm)
{
    if (newStoredForm.isEmpty()) {
        answer(kPasswordNotStored);
        return;
    }
    // Needed because changeUserErrorText returns an empty text both after a change and after
    // nullopt. Without the flag, a stale request would be logged and answered as a success.
    bool isStale = false;
    const QString missing =
        changeUserErrorText(m_server->engine(), m_request.userId(), [&](const User &target) -> std::optional<User> {
            // A password changed by someone else meanwhile makes the given current password a stale one.
            if (!checkedStoredForm.isEmpty() && target.passwordHash() != checkedStoredForm) {
                isStale = true;
                return std::nullopt;
            }
            // Starts from the stored properties, so only the demand to change the password is
            // altered.
            UserProperties properties = target.properties();
            properties.setIsUserForcedToChangeItsPassword(false);
            return rebuiltUser(target, target.userName(), newStoredForm, target.status(), target.isAdmin(), properties);
        });
    if (!missing.isEmpty()) {
        answer(missing);
        return;
    }
    if (isStale) {
        answer(kCurrentPasswordMismatch);
        return;
    }
    qInfo() << "Password of userId=" << m_request.userId() << "changed by userId=" << m_userId;
    // Without an argument this picks the QString overload, whose empty default text means success.
    answer();
}

Response *SetUserPasswordRequestHandler::failureResponse(const ResponseError &failure) const
{
    return new SetUserPasswordResponse(m_request.requestId(), failure, m_request.userId());
}

void SetUserPasswordRequestHandler::answer(const QString &errorText)
{
    answer(errorText.isEmpty() ? ResponseError() : ResponseError(errorText));
}

// The common exit of every answer this handler gives itself. It takes a ResponseError so that
// loginsPaused() can pass through whole, which a mere text could not do. Releasing first frees the
// place at once instead of leaving it to the destructor.
void SetUserPasswordRequestHandler::answer(const ResponseError &error)
{
    releaseCheck();
    finalize(new SetUserPasswordResponse(m_request.requestId(), error, m_request.userId()));
}

ForceUserToChangeItsPasswordRequestHandler::ForceUserToChangeItsPasswordRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *ForceUserToChangeItsPasswordRequestHandler::failureResponse(const ResponseError &failure) const
{
    return new ForceUserToChangeItsPasswordResponse(m_request.requestId(), failure, m_request.userId(), QString());
}

// Both refusals come before a password is generated, so a missing or directory account causes no
// hashing.
void ForceUserToChangeItsPasswordRequestHandler::startAndDeleteLater()
{
    const User target = m_server->engine()->userEngine()->userByUserId(m_request.userId());
    if (target.isNull()) {
        answer(EngineText::userNotFound(m_request.userId()));
        return;
    }
    if (target.properties().isUserFromDirectoryServer()) {
        answer(QStringLiteral("User password reset is not available when using Directory Server"));
        return;
    }
    // The plain text lives on only in the callback's capture, to be answered once the change is
    // stored. The store and the account receive the hashed form, and the log line names only the
    // user ids.
    const QString temporaryPassword = randomPasswordHex();
    PasswordStore::makeStoredFormAsync(
        User::passwordHashFromPassword(temporaryPassword), this, [this, temporaryPassword](const QString &storedForm) {
            if (storedForm.isEmpty()) {
                answer(kPasswordNotStored);
                return;
            }
            // This callback always returns a user, so an empty text needs no second flag to tell a
            // change from a refusal. A user deleted during the hashing shows up here as an error.
            const QString missing = changeUserErrorText(m_server->engine(), m_request.userId(), [&](const User &user) {
                UserProperties properties = user.properties();
                properties.setIsUserForcedToChangeItsPassword(true);
                return std::optional<User>(
                    rebuiltUser(user, user.userName(), storedForm, user.status(), user.isAdmin(), properties));
            });
            if (!missing.isEmpty()) {
                answer(missing);
                return;
            }
            qInfo() << "Password of userId=" << m_request.userId() << "reset by userId=" << m_userId;
            // The only call that passes the password. The refusals rely on the empty default, so a
            // client never receives a password that was not stored.
            answer(QString(), temporaryPassword);
        });
}

void ForceUserToChangeItsPasswordRequestHandler::answer(const QString &errorText, const QString &temporaryPassword)
{
    finalize(new ForceUserToChangeItsPasswordResponse(
        m_request.requestId(), errorText.isEmpty() ? ResponseError() : ResponseError(errorText), m_request.userId(),
        temporaryPassword));
}

SetUserProfileFieldsRequestHandler::SetUserProfileFieldsRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetUserProfileFieldsRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const UserProperties &fields = m_request.userProfileFields();
    // Judges the fields by themselves, before the account is looked up: a bad field is reported
    // even if the user does not exist. The display name needs the stored user and is judged inside
    // the callback.
    QString refusal = userPropertiesRefusal(fields);
    if (!refusal.isEmpty())
        return new SetUserProfileFieldsResponse(m_request.requestId(), ResponseError(refusal));
    const QString missing = changeUserErrorText(engine, m_request.userId(), [&](const User &user) -> std::optional<User> {
        // The stored properties are the base and the profile's fields are copied over one by one.
        // A field missing from this list would keep its old value while the request is answered as
        // a success.
        UserProperties properties = user.properties();
        properties.setTitle(fields.title());
        properties.setFirstName(fields.firstName());
        properties.setMiddleName(fields.middleName());
        properties.setLastName(fields.lastName());
        properties.setNickname(fields.nickname());
        properties.setDateOfBirth(fields.dateOfBirth());
        properties.setJobTitle(fields.jobTitle());
        properties.setJobDepartment(fields.jobDepartment());
        properties.setJobDescription(fields.jobDescription());
        properties.setPhoneNumbers(fields.phoneNumbers());
        properties.setSocialProfileUrls(fields.socialProfileUrls());
        properties.setPostalAddresses(fields.postalAddresses());
        properties.setEmailAddresses({fields.emailAddress()});
        User changed = rebuiltUser(user, user.userName(), user.passwordHash(), user.status(), user.isAdmin(), properties);
        // Compares the user before and after, so it needs the finished rebuild. A refusal discards
        // all the fields together; no part of the profile is stored.
        refusal = displayNameRefusal(engine, user, changed);
        if (!refusal.isEmpty())
            return std::nullopt;
        return changed;
    });
    if (!missing.isEmpty())
        refusal = missing;
    return new SetUserProfileFieldsResponse(m_request.requestId(),
                                            refusal.isEmpty() ? ResponseError() : ResponseError(refusal));
}

SetUserStatusRequestHandler::SetUserStatusRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetUserStatusRequestHandler::handle()
{
    // No refusal is possible inside the callback, so an error text here comes from
    // changeUserErrorText itself. The rest of the account is copied from the current user.
    const QString missing = changeUserErrorText(m_server->engine(), m_request.userId(), [this](const User &user) {
        return std::optional<User>(rebuiltUser(user, user.userName(), user.passwordHash(), m_request.userStatus(),
                                               user.isAdmin(), user.properties()));
    });
    if (!missing.isEmpty())
        return new SetUserStatusResponse(m_request.requestId(), ResponseError(missing));
    qInfo().noquote() << "Status of userId=" << m_request.userId() << "set to" << m_request.userStatus().name()
                      << "by userId=" << m_userId;
    return new SetUserStatusResponse(m_request.requestId(), ResponseError());
}

SetUserAdminRoleRequestHandler::SetUserAdminRoleRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetUserAdminRoleRequestHandler::handle()
{
    // Same pattern as the status change: only the role comes from the request, and the log line is
    // written only after the change has gone through.
    const QString missing = changeUserErrorText(m_server->engine(), m_request.userId(), [this](const User &user) {
        return std::optional<User>(rebuiltUser(user, user.userName(), user.passwordHash(), user.status(),
                                               m_request.isAdmin(), user.properties()));
    });
    if (!missing.isEmpty())
        return new SetUserAdminRoleResponse(m_request.requestId(), ResponseError(missing));
    qInfo() << "Administrator role of userId=" << m_request.userId() << "set to" << m_request.isAdmin()
            << "by userId=" << m_userId;
    return new SetUserAdminRoleResponse(m_request.requestId(), ResponseError());
}

SearchUserRequestHandler::SearchUserRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SearchUserRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    UserSet found = engine->userEngine()->allUsers().search(m_request.searchPhrase(), 10);
    // Runs for every requester, administrators included, and before anything can be answered. It
    // works on the local result set.
    found.clearPasswordHashes();
    const CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher watcher(m_userId, engine);
    // Without the permission, the personal details of everyone found are hidden except the
    // requester's own, whose id is the one passed as exempt.
    if (!watcher.permission().isGranted())
        found.hidePersonalDetails({m_userId});
    return new SearchUserResponse(m_request.requestId(), found.users());
}

} // namespace network_message_processor_impl
