#include "authentication/user_authenticator.h"

#include "authentication/authorization_header.h"
#include "authentication/basic_login_throttle.h"
#include "request_context/request_origin.h"
#include "request_context/secret_hex.h"
#include "request_context/tesmar_user_session_id_cookie.h"

#include "engine.h"
#include "engine_text.h"
#include "http_headers.h"
#include "http_request.h"
#include "login_throttle.h"
#include "password_store.h"
#include "pool_turns.h"
#include "request_turns.h"
#include "server_property_engine.h"
#include "tcp_connection_tracker.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "web_api_access_tokens.h"
#include "zuredu_dovado.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace http_request_processor_impl {

namespace {

const QString kAuthorization = QStringLiteral("Authorization");

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A user name sent by the caller, for the log: one longer than any account's is cut.
QString quotedName(const QString &userName)
{
    return quoted(LoginThrottle::shownName(userName));
}

// Basic credentials stand while the password they matched is still the account's.
RequesterCredential basicCredential(const User &user)
{
    RequesterCredential credential;
    credential.passwordHash = user.passwordHash();
    return credential;
}

bool changesState(HttpRequestMethod method)
{
    return method != HttpRequestMethod::Get && method != HttpRequestMethod::Head
        && method != HttpRequestMethod::Options;
}

} // namespace

UserAuthenticator::UserAuthenticator(ZureduDovado *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    m_clock = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    };
    m_credentialKeySecret.resize(32);
    QRandomGenerator::system()->generate(m_credentialKeySecret.begin(), m_credentialKeySecret.end());
}

UserAuthenticator::~UserAuthenticator() = default;

void UserAuthenticator::authenticate(const HttpRequest *request, QObject *context, Done done)
{
    // A connection whose request proved its credentials counts as logged in for the listener's tracker: it is
    // no longer closed to make room for new connections.
    done = [done = std::move(done), socket = QPointer<QTcpSocket>(request->tcpSocket())](
               const UserAuthenticationResult &result) {
        if (result.isSuccess() && socket)
            TrackedConnection::of(socket).markLoggedIn();
        done(result);
    };
    if (std::optional<UserAuthenticationResult> result = authenticateAtOnce(request)) {
        done(*result);
        return;
    }
    const AuthorizationHeader header = AuthorizationHeader::parse(request->headers().header(kAuthorization));
    QTcpSocket *socket = request->tcpSocket();
    authenticateBasic(header.credentials, socket ? socket->peerAddress() : QHostAddress(), context, std::move(done));
}

std::optional<UserAuthenticationResult> UserAuthenticator::authenticateAtOnce(const HttpRequest *request)
{
    const QString authorization = request->headers().header(kAuthorization);
    if (authorization.isEmpty()) {
        const QByteArray userSessionId = TesmarUserSessionIdCookie::getFrom(request).userSessionId();
        if (userSessionId.isEmpty()) {
            return UserAuthenticationResult::failure(
                UserAuthenticationResult::BadRequest,
                QStringLiteral("The Authorization HTTP-header or TesmarUserSessionId cookie expected"));
        }
        // A browser sends the cookie with requests that pages of any site make, so a request that changes
        // something must show that it comes from one of this server's pages.
        if (changesState(request->method()) && !comesFromOwnPage(request)) {
            qWarning().noquote() << "A" << request->method().name() << "request to" << request->path()
                                 << "with the session cookie from another site is refused; Origin:"
                                 << quoted(request->headers().header(QStringLiteral("Origin")).left(200));
            return UserAuthenticationResult::failure(
                UserAuthenticationResult::Forbidden,
                QStringLiteral("A request with the session cookie must come from this server's own pages"));
        }
        UserAuthenticationResult result = authenticateBearer(QString::fromLatin1(userSessionId.toHex()));
        // The cookie names a session of this browser's own login, which has since ended (a logout, an expiry, a
        // password change, or from another client): a person at the browser is told to log in again.
        if (!result.isSuccess() && result.errorCode() == UserAuthenticationResult::Unauthorized
            && !m_server->userSessionPool()->findByUserSessionId(userSessionId)) {
            result = sessionEnded();
        }
        return result;
    }

    const AuthorizationHeader header = AuthorizationHeader::parse(authorization);
    if (!header.isValid) {
        return UserAuthenticationResult::failure(UserAuthenticationResult::BadRequest,
                                                 QStringLiteral("Malformed the Authorization HTTP-header value"));
    }
    const QString &scheme = header.scheme;
    if (scheme.compare(QLatin1String("Bearer"), Qt::CaseInsensitive) == 0)
        return authenticateBearer(header.credentials);
    if (scheme.compare(QLatin1String("Basic"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return UserAuthenticationResult::failure(UserAuthenticationResult::BadRequest,
                                             QStringLiteral("Unsupported Authorization scheme: ") + scheme);
}

UserAuthenticationResult UserAuthenticator::refusalNow(const HttpRequest *request,
                                                       const RequesterCredential &credential)
{
    // Basic credentials that matched a password no longer the account's, or of an account that may no longer log
    // in, fail now as a wrong password does. The request made no new attempt: nothing is counted against the
    // address or the account.
    if (!credential.passwordHash.isEmpty() || !request)
        return basicRefusal();
    std::optional<UserAuthenticationResult> now = authenticateAtOnce(request);
    return now && !now->isSuccess() ? *now : sessionEnded();
}

UserAuthenticationResult UserAuthenticator::sessionEnded()
{
    return UserAuthenticationResult::failure(UserAuthenticationResult::Unauthorized,
                                             QStringLiteral("The session has ended: please log in again"));
}

UserAuthenticationResult UserAuthenticator::authenticateBearer(const QString &token)
{
    QByteArray bytes;
    if (!secretFromHex(token.toUtf8(), &bytes)) {
        return UserAuthenticationResult::failure(UserAuthenticationResult::BadRequest,
                                                 QStringLiteral("The Bearer must be in hex format"));
    }

    qint64 userId = -1;
    RequesterCredential credential;
    if (UserSession *session = m_server->userSessionPool()->findServingByUserSessionId(bytes)) {
        userId = session->userId();
        credential.userSessionId = session->userSessionId();
    }
    Engine *engine = m_server->engine();
    if (userId == -1) {
        credential.accessTokenHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        const WebApiAccessTokens tokens = engine->serverPropertyEngine()->webApiAccessTokens();
        userId = tokens.userIdByAccessToken(credential.accessTokenHash);
        // A token whose end has come is refused as one unknown; the next renewal removes it.
        if (userId != -1 && tokens.userIdToTokenMap().value(userId).isExpiredAt(QDateTime::currentMSecsSinceEpoch()))
            userId = -1;
        if (userId == -1) {
            return UserAuthenticationResult::failure(UserAuthenticationResult::Unauthorized,
                                                     QStringLiteral("Wrong Bearer, please renew Web API Access Token"));
        }
    }

    const User user = engine->userEngine()->userByUserId(userId);
    if (user.isNull())
        return UserAuthenticationResult::failure(UserAuthenticationResult::Unauthorized, EngineText::userNotFound(userId));
    if (user.status().value() != UserStatus::Active) {
        return UserAuthenticationResult::failure(UserAuthenticationResult::Unauthorized,
                                                 QStringLiteral("User status must be active for user ")
                                                     + user.userName());
    }
    return UserAuthenticationResult::success(user, credential);
}

void UserAuthenticator::authenticateBasic(const QString &credentials, const QHostAddress &peerAddress,
                                          QObject *context, Done done)
{
    QByteArray decoded;
    QString userName;
    QString password;
    if (!decodeBasicCredentials(credentials, &decoded, &userName, &password)) {
        done(UserAuthenticationResult::failure(UserAuthenticationResult::Unauthorized,
                                               QStringLiteral("Invalid authentication parameters")));
        return;
    }

    if (m_throttle && m_throttle->lockoutRemainingMsec(userName, peerAddress) > 0) {
        refuseLockedOut(userName, peerAddress, context, std::move(done));
        return;
    }

    const QByteArray key = credentialKey(decoded);
    const qint64 now = m_clock();
    const auto remembered = m_remembered.constFind(key);
    if (remembered != m_remembered.constEnd() && remembered->expiresAt > now) {
        const User user = m_server->engine()->userEngine()->userByUserId(remembered->userId);
        // A changed password, name or account ends what was remembered of it; an account that may no longer log
        // in is checked again, and fails as a wrong password does.
        if (!user.isNull() && user.userName() == userName && user.passwordHash() == remembered->storedPasswordForm
            && user.status().value() == UserStatus::Active) {
            done(UserAuthenticationResult::success(user, basicCredential(user)));
            return;
        }
    }
    if (remembered != m_remembered.constEnd())
        m_remembered.remove(key);
    startBasicCheck(userName, password, key, peerAddress, context, std::move(done));
}

void UserAuthenticator::refuseLockedOut(const QString &userName, const QHostAddress &peerAddress, QObject *context,
                                        Done done)
{
    const qint64 lockoutMsec = m_throttle->lockoutRemainingMsec(userName, peerAddress);
    qWarning().noquote() << "Basic credentials of user" << quotedName(userName)
                         << "are refused without a password check: locked out by failed logins for another"
                         << (lockoutMsec + 999) / 1000 << "s";
    // Told apart from a wrong password, so that the owner of the right one knows to wait; known and unknown
    // names are counted and paused alike, so the answer tells nothing about which names exist.
    QTimer::singleShot(m_throttle->refusalDelayMsec(), context, [this, userName, peerAddress, done = std::move(done)] {
        const qint64 remaining = m_throttle->lockoutRemainingMsec(userName, peerAddress);
        done(UserAuthenticationResult::loginsPaused(remaining, m_throttle->addressLockedOut(peerAddress)));
    });
}

void UserAuthenticator::startBasicCheck(const QString &userName, const QString &password,
                                        const QByteArray &credentialKey, const QHostAddress &peerAddress,
                                        QObject *context, Done done)
{
    if (m_throttle) {
        switch (m_throttle->reserveCheck(userName, peerAddress)) {
        case BasicLoginThrottle::Admission::LockedOut:
            refuseLockedOut(userName, peerAddress, context, std::move(done));
            return;
        case BasicLoginThrottle::Admission::Full:
            qInfo().noquote() << "Basic credentials of user" << quotedName(userName)
                              << "wait: the checks under way from their address take the failures left before a"
                                 " lock-out";
            m_throttle->waitForCheckRelease(
                peerAddress, context,
                [this, userName, password, credentialKey, peerAddress, context, done = std::move(done)] {
                    startBasicCheck(userName, password, credentialKey, peerAddress, context, done);
                });
            return;
        case BasicLoginThrottle::Admission::Reserved:
            break;
        }
    }
    // Failures of the account from elsewhere only slow its answers down: they never keep its owner out. The wait
    // runs for the authenticator, which releases the reserved check whatever becomes of the caller.
    const int delayMsec = m_throttle ? m_throttle->accountDelayMsec(userName) : 0;
    if (delayMsec > 0) {
        qInfo().noquote() << "Basic credentials of user" << quotedName(userName) << "wait" << delayMsec
                          << "ms: the account has recent failed logins";
        QTimer::singleShot(
            delayMsec, this,
            [this, userName, password, credentialKey, peerAddress, caller = QPointer<QObject>(context), done] {
                checkBasicPassword(userName, password, credentialKey, peerAddress, caller, done);
            });
        return;
    }
    checkBasicPassword(userName, password, credentialKey, peerAddress, context, done);
}

void UserAuthenticator::checkBasicPassword(const QString &userName, const QString &password,
                                           const QByteArray &credentialKey, const QHostAddress &peerAddress,
                                           QObject *context, const Done &done)
{
    // No account has a name this long: refused as a wrong password before anything looks at the name, and counted
    // under the address alone.
    if (LoginThrottle::isLongerThanAnyName(userName)) {
        qInfo().noquote() << "Basic credentials of user" << quotedName(userName) << "from" << peerAddress.toString()
                          << "are refused: the name is longer than any account's";
        if (m_throttle) {
            m_throttle->releaseCheck(userName, peerAddress);
            m_throttle->recordFailure(userName, peerAddress);
        }
        if (context)
            done(basicRefusal());
        return;
    }
    const User user = m_server->engine()->userEngine()->userByUserName(userName);
    const qint64 userId = user.isNull() ? -1 : user.userId();
    // An unknown name, or an account without a usable password, is checked against the decoy, which costs what a
    // real check does: the time of the refusal must not tell which names exist.
    const QString storedForm = user.isNull() || user.passwordHash() == PasswordStore::unusable()
        ? PasswordStore::decoy()
        : user.passwordHash();
    // The check runs for the authenticator, so that its outcome is counted even when the client has gone; only
    // the answer needs the caller. It waits on the pool in the turn of the caller's network, as a login's does:
    // the head is checked outside any request's turn, and a guesser's many checks stand before nobody else's next.
    const QPointer<QObject> caller = context;
    const PoolTurns::OwnerScope poolOwner(RequestTurns::addressOwner(peerAddress));
    PasswordStore::checkAsync(
        storedForm, User::passwordHashFromPassword(password), this,
        [this, userId, userName, storedForm, credentialKey, peerAddress, caller, done](PasswordStore::CheckResult result) {
            // The check took a while: the account counts as it is now. One that may not log in fails as a wrong
            // password, whatever the password: the answer must not tell that it was right.
            const User current = userId == -1 ? User() : m_server->engine()->userEngine()->userByUserId(userId);
            const bool matches = result != PasswordStore::CheckResult::Mismatch && !current.isNull()
                && current.userName() == userName && current.passwordHash() == storedForm
                && current.status().value() == UserStatus::Active;
            if (m_throttle)
                m_throttle->releaseCheck(userName, peerAddress);
            if (!matches) {
                qInfo().noquote() << "Basic credentials of user" << quotedName(userName) << "from"
                                  << peerAddress.toString() << "failed their check";
                if (m_throttle)
                    m_throttle->recordFailure(userName, peerAddress);
                if (caller)
                    done(basicRefusal());
                return;
            }
            if (m_throttle)
                m_throttle->recordSuccess(userName, peerAddress);
            remember(credentialKey, current);
            if (caller)
                done(UserAuthenticationResult::success(current, basicCredential(current)));
        });
}

UserAuthenticationResult UserAuthenticator::basicRefusal() const
{
    // One text for an unknown user and a wrong password, so that the answer does not tell which names exist.
    return UserAuthenticationResult::failure(UserAuthenticationResult::Unauthorized,
                                             QStringLiteral("Invalid user name or password"));
}

QByteArray UserAuthenticator::credentialKey(const QByteArray &credentials) const
{
    return QMessageAuthenticationCode::hash(credentials, m_credentialKeySecret, QCryptographicHash::Sha256);
}

void UserAuthenticator::remember(const QByteArray &credentialKey, const User &user)
{
    const qint64 now = m_clock();
    if (m_remembered.size() >= kMaxRemembered) {
        m_remembered.removeIf([now](const auto &entry) { return entry.value().expiresAt <= now; });
        if (m_remembered.size() >= kMaxRemembered)
            m_remembered.clear();
    }
    m_remembered.insert(credentialKey, RememberedCheck{user.userId(), user.passwordHash(), now + kRememberMsec});
}

} // namespace http_request_processor_impl
