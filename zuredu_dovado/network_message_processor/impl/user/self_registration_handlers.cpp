/*
 * Lets a person without an account find out what registration requires, test a user name and a
 * mailed code, and then create the account. The first three requests are answered directly and
 * change nothing here. Registration runs in two stages around the asynchronous hashing of the
 * password: check() runs before it, and again in create() just before the user is stored.
 * Settings, users and verification codes are shared server state that can change between these
 * stages, so an earlier positive answer reserves nothing.
 */
#include "user/self_registration_handlers.h"

#include "user/email_address_verification_data_pool.h"
#include "user/mail_sending_handlers.h"
#include "user/user_handler_util.h"

#include "check_email_address_verification_code_response.h"
#include "engine.h"
#include "input_validators.h"
#include "is_user_name_available_response.h"
#include "network_message_type.h"
#include "password_store.h"
#include "server_property_engine.h"
#include "tcp_connection.h"
#include "tesmar_user_name_input_validator.h"
#include "user_engine.h"
#include "user_self_registration_requirements_response.h"
#include "user_self_registration_response.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

UserSelfRegistrationRequirementsRequestHandler::UserSelfRegistrationRequirementsRequestHandler(
    const RequestType &request)
    : m_request(request)
{
}

Response *UserSelfRegistrationRequirementsRequestHandler::handle()
{
    const UserSelfRegistrationOptions options = m_server->engine()->serverPropertyEngine()->userSelfRegistrationOptions();
    return new UserSelfRegistrationRequirementsResponse(m_request.requestId(), options.isUserSelfRegistrationEnabled(),
                                                        options.isEmailVerificationRequired());
}

IsUserNameAvailableRequestHandler::IsUserNameAvailableRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *IsUserNameAvailableRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const TcpConnection *tcpConnection = connection();
    // A session id on the connection is not enough: the session pool must still find a session
    // serving under it. A connection without one is treated like a stranger's.
    const bool isLoggedIn = tcpConnection && !tcpConnection->userSessionId().isEmpty()
        && m_server->userSessionPool()->findServingByUserSessionId(tcpConnection->userSessionId());
    // The same false is given for free and taken names, so the answer reveals nothing about
    // existing accounts.
    if (!isLoggedIn && !engine->serverPropertyEngine()->userSelfRegistrationOptions().isUserSelfRegistrationEnabled())
        return new IsUserNameAvailableResponse(m_request.requestId(), false);
    const QString &userName = m_request.userName();
    // Describes this moment only. The name is not held for the asker, and registration checks it
    // again.
    const bool isAvailable = UserNameInputValidator().validate(userName).isValid()
        && !isUserNameTakenIgnoringCase(engine, userName);
    return new IsUserNameAvailableResponse(m_request.requestId(), isAvailable);
}

CheckEmailAddressVerificationCodeRequestHandler::CheckEmailAddressVerificationCodeRequestHandler(
    const RequestType &request)
    : m_request(request)
{
}

Response *CheckEmailAddressVerificationCodeRequestHandler::handle()
{
    // Only tests the code. The client sends the same name, address and code again when it
    // registers, and check() then asks the pool itself.
    const bool isValid = EmailAddressVerificationDataPool::instance(m_server)->isValid(
        m_request.userName(), m_request.emailAddress(), m_request.verificationCode());
    return new CheckEmailAddressVerificationCodeResponse(m_request.requestId(), isValid);
}

UserSelfRegistrationRequestHandler::UserSelfRegistrationRequestHandler(const RequestType &request)
    : m_request(request)
{
}

// Runs twice per successful registration, so it must stay free of lasting effects: it writes only
// to the caller's properties. The order of the tests decides which error is reported when several
// apply.
UserSelfRegistrationError UserSelfRegistrationRequestHandler::check(UserProperties *properties) const
{
    Engine *engine = m_server->engine();
    const UserSelfRegistrationOptions options = engine->serverPropertyEngine()->userSelfRegistrationOptions();
    if (!options.isUserSelfRegistrationEnabled())
        return UserSelfRegistrationError::UserSelfRegistrationDisabled;
    // An unacceptable name and a taken one give the same error.
    if (!TesmarUserNameInputValidator(engine).validate(m_request.userName()).isValid()
        || isUserNameTakenIgnoringCase(engine, m_request.userName()))
        return UserSelfRegistrationError::InvalidUserName;
    if (!PasswordInputValidator(1).validate(m_request.password()).isValid())
        return UserSelfRegistrationError::InvalidPassword;
    if (options.isEmailVerificationRequired()) {
        // The code has to pass here both before and after hashing, so a lookup that used it up
        // would make the second check fail.
        if (!EmailAddressVerificationDataPool::instance(m_server)->isValid(
                m_request.userName(), m_request.emailAddress(), m_request.verificationCode()))
            return UserSelfRegistrationError::EmailAddressVerificationFailed;
        // The address is stored only once its code has been accepted. When verification is not
        // required, an address in the request is ignored and the account gets none.
        properties->setEmailAddress(m_request.emailAddress());
    }
    return UserSelfRegistrationError::NoError;
}

void UserSelfRegistrationRequestHandler::startAndDeleteLater()
{
    UserProperties properties;
    const UserSelfRegistrationError error = check(&properties);
    // Refusing here spares the cost of hashing for requests that cannot succeed. These properties
    // are then dropped; create() fills its own.
    if (error != UserSelfRegistrationError::NoError) {
        answer(error);
        return;
    }
    // The store is given the hash from User::passwordHashFromPassword, not the password itself,
    // and derives the stored form from that. The result arrives later in create().
    PasswordStore::makeStoredFormAsync(User::passwordHashFromPassword(m_request.password()), this,
                                       [this](const QString &storedForm) { create(storedForm); });
}

// Two requests for the same name can both pass the first check while their passwords are being
// hashed. The one that gets here second finds the name taken and is answered InvalidUserName.
void UserSelfRegistrationRequestHandler::create(const QString &storedPassword)
{
    // Settings, names and codes may have changed while the password was hashed.
    UserProperties properties;
    const UserSelfRegistrationError error = check(&properties);
    if (error != UserSelfRegistrationError::NoError) {
        answer(error);
        return;
    }
    // An empty stored form means that hashing gave no result; no account is created from it.
    if (storedPassword.isEmpty()) {
        answer(UserSelfRegistrationError::CannotCreateUserInDatabase);
        return;
    }
    UserEngine *users = m_server->engine()->userEngine();
    // The id is fetched right before it is used, with no return to the event loop between the two
    // calls.
    const qint64 userId = users->nextUserId();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // logIfRefused() is true when the engine did not accept the user, so this branch is the
    // failure path. The same time value is used for both timestamps, which makes them equal in a
    // new account.
    if (users
            ->createUser(
                User(userId, m_request.userName(), storedPassword, UserStatus::Active, false, properties, now, now))
            .logIfRefused()) {
        answer(UserSelfRegistrationError::CannotCreateUserInDatabase);
        return;
    }
    qInfo().noquote() << "User" << m_request.userName() << "userId=" << userId << "registered itself";
    answer(UserSelfRegistrationError::NoError);
}

// The response has no field filled with a text here, so the failure's own text is dropped and only
// the error value reaches the client.
Response *UserSelfRegistrationRequestHandler::failureResponse(const ResponseError &) const
{
    return new UserSelfRegistrationResponse(m_request.requestId(),
                                            UserSelfRegistrationError::CannotCreateUserInDatabase);
}

void UserSelfRegistrationRequestHandler::answer(const UserSelfRegistrationError &error)
{
    finalize(new UserSelfRegistrationResponse(m_request.requestId(), error));
}

} // namespace network_message_processor_impl
