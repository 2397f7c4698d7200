#include "handshake_login_logout/login/login_via_local_database_routine.h"

#include "engine.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>

#include <algorithm>

using client_server_protocol::LoginRequest;
using client_server_protocol::LoginResponse;

namespace network_message_processor_impl {

LoginViaLocalDatabaseRoutine::LoginViaLocalDatabaseRoutine(const LoginRequest &request, ZureduDovado *server)
    : m_request(request)
    , m_server(server)
{
}

LoginResponseStatus LoginViaLocalDatabaseRoutine::refusalOf(const User &user)
{
    if (user.isNull())
        return LoginResponseStatus::NoSuchUserError;
    // The account comes before the password: a suspended user learns nothing about the password sent.
    if (user.status().value() != UserStatus::Active)
        return LoginResponseStatus::AccountIsNotActiveError;
    return LoginResponseStatus::Success;
}

User LoginViaLocalDatabaseRoutine::activeUserOrFinish()
{
    const User user = m_server->engine()->userEngine()->userByUserName(m_request.userName());
    const LoginResponseStatus refusal = refusalOf(user);
    if (refusal.value() != LoginResponseStatus::Success) {
        finish(refusal);
        return User();
    }
    return user;
}

void LoginViaLocalDatabaseRoutine::startAndDeleteLater()
{
    const User user = m_server->engine()->userEngine()->userByUserName(m_request.userName());
    const LoginResponseStatus refusal = refusalOf(user);
    const bool isRefused = refusal.value() != LoginResponseStatus::Success;
    if (isRefused && !m_hidesWhichNamesExist) {
        finish(refusal);
        return;
    }
    QString storedForm = user.passwordHash();
    // The decoy costs what a real check does and matches nothing; "!" would be refused without any hashing.
    if (m_hidesWhichNamesExist && (isRefused || storedForm == PasswordStore::unusable()))
        storedForm = PasswordStore::decoy();
    const bool mayBeHash = looksLikePasswordHash(m_request.password());
    checkPassword(user, storedForm, User::passwordHashFromPassword(m_request.password()), !mayBeHash, refusal);
}

void LoginViaLocalDatabaseRoutine::startWithPasswordCheckedElsewhere()
{
    const User user = activeUserOrFinish();
    if (!user.isNull())
        finish(findOrCreateUserSession(user.userId()));
}

bool LoginViaLocalDatabaseRoutine::looksLikePasswordHash(const QString &password)
{
    if (password.size() != 40)
        return false;
    return std::all_of(password.cbegin(), password.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

void LoginViaLocalDatabaseRoutine::checkPassword(const User &user, const QString &storedForm,
                                                 const QString &candidateHash, bool isLastCandidate,
                                                 const LoginResponseStatus &refusal)
{
    PasswordStore::checkAsync(
        storedForm, candidateHash, this,
        [this, user, storedForm, isLastCandidate, refusal](PasswordStore::CheckResult result) {
            const bool isRefused = refusal.value() != LoginResponseStatus::Success;
            // Suspended while the check ran: refused as an account suspended before it is, whatever the password,
            // so that the answer does not tell a right password from a wrong one.
            if (!isRefused) {
                const User current = m_server->engine()->userEngine()->userByUserId(user.userId());
                if (!current.isNull() && current.status().value() != UserStatus::Active) {
                    finish(LoginResponseStatus::AccountIsNotActiveError);
                    return;
                }
            }
            if (result != PasswordStore::CheckResult::Mismatch && !isRefused)
                onPasswordMatched(user.userId(), storedForm);
            else if (isLastCandidate)
                finish(isRefused ? refusal : LoginResponseStatus(LoginResponseStatus::InvalidPasswordError));
            else
                checkPassword(user, storedForm, m_request.password(), true, refusal);
        },
        m_isAbandoned);
}

void LoginViaLocalDatabaseRoutine::onPasswordMatched(qint64 userId, const QString &checkedStoredForm)
{
    // The check took a while: the account may have changed meanwhile, and then the login counts for what it is
    // now. A match of a bare legacy hash is not rewrapped here, since a changed hash ends the user's sessions.
    const User user = m_server->engine()->userEngine()->userByUserId(userId);
    if (user.isNull() || user.userName() != m_request.userName()) {
        finish(LoginResponseStatus::NoSuchUserError);
        return;
    }
    if (user.status().value() != UserStatus::Active) {
        finish(LoginResponseStatus::AccountIsNotActiveError);
        return;
    }
    if (user.passwordHash() != checkedStoredForm) {
        finish(LoginResponseStatus::InvalidPasswordError);
        return;
    }
    finish(findOrCreateUserSession(userId));
}

UserSession *LoginViaLocalDatabaseRoutine::findOrCreateUserSession(qint64 userId)
{
    UserSessionPool *pool = m_server->userSessionPool();
    const ClientType clientType = m_request.clientType();
    // A phone keeps its session across logins by its push token; without a token nothing tells two devices apart.
    // A session that is ending (its user's password or name changed, say) is not kept: it serves nothing from that
    // change on, so the phone that logs in again within its last second gets a new one.
    if (clientType.isMobile() && !m_request.clientDeviceToken().isEmpty()) {
        for (UserSession *session : pool->allByUserId(userId)) {
            if (session->clientType() == clientType && session->clientDeviceToken() == m_request.clientDeviceToken()
                && !session->isEnding()) {
                qDebug().noquote() << "UserSession found for" << QLatin1Char('"') + clientType.name() + QLatin1Char('"')
                                   << "mobile device";
                return session;
            }
        }
    }
    m_hasCreatedUserSession = true;
    return pool->createUserSession(userId, UserSession::generateUserSessionId(), clientType,
                                   m_request.clientDeviceToken(), QString(), QByteArray(),
                                   m_request.isClientSignedByProductionCertificate());
}

void LoginViaLocalDatabaseRoutine::finish(const LoginResponseStatus &status)
{
    emit done(LoginResponse(m_request.requestId(), status, QByteArray(), -1, m_server->config().m_isCloudMode),
              nullptr);
    deleteLater();
}

void LoginViaLocalDatabaseRoutine::finish(UserSession *session)
{
    emit done(LoginResponse(m_request.requestId(), LoginResponseStatus::Success, session->userSessionId(),
                            session->userId(), m_server->config().m_isCloudMode),
              session);
    deleteLater();
}

} // namespace network_message_processor_impl
