#include "handshake_login_logout/login/login_request_handler.h"

#include "handshake_login_logout/connection_binding.h"
#include "handshake_login_logout/login/login_line.h"
#include "handshake_login_logout/login/login_via_directory_server_routine.h"
#include "handshake_login_logout/login/login_via_local_database_routine.h"

#include "commit_gate.h"
#include "directory_server_options.h"
#include "directory_server_user_synchronizer_util.h"
#include "engine.h"
#include "login_throttle.h"
#include "server_property_engine.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "user_engine.h"
#include "user_session.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QTimer>

#include <memory>

using client_server_protocol::LoginResponse;

namespace network_message_processor_impl {

namespace {

// Logins of one connection under way at once.
constexpr int kLoginsPerConnection = 1;

} // namespace

LoginRequestHandler::LoginRequestHandler(const RequestType &request)
    : m_request(request)
{
}

LoginRequestHandler::~LoginRequestHandler()
{
    releaseCheck();
    leaveConnectionLine();
}

void LoginRequestHandler::startAndDeleteLater()
{
    // The password check outlives this turn: the handler goes with the server, and its routine with it, so that
    // neither answers into a server that is gone.
    setParent(m_server);
    // Taken now: the connection may close while the login is checked, and its outcome still counts for the address.
    m_requesterAddress = peerAddress();
    if (!m_connectionId.isEmpty()) {
        LoginLine *line = LoginLine::of(m_server, QStringLiteral("logins of a connection"), kLoginsPerConnection);
        if (!line->enter(m_connectionId, this, [this, line] {
                m_connectionLine = line;
                chooseRoutine();
            })) {
            qInfo().noquote() << "The login of" << requester() << "waits for the one before it on its connection";
            return;
        }
        m_connectionLine = line;
    }
    continueAfter(0, [this] { chooseRoutine(); });
}

void LoginRequestHandler::releaseCheck()
{
    if (LoginThrottle *throttle = m_reservedIn.data())
        throttle->releaseCheck(m_request.userName(), m_requesterAddress);
    m_reservedIn = nullptr;
}

void LoginRequestHandler::leaveConnectionLine()
{
    if (LoginLine *line = m_connectionLine.data())
        line->leave(m_connectionId);
    m_connectionLine = nullptr;
}

bool LoginRequestHandler::mayGoOn()
{
    TcpConnection *connection = this->connection();
    if (!m_connectionId.isEmpty() && !connection) {
        qDebug().noquote() << "The connection closed before the login of" << requester() << "was checked";
        answerFailure(LoginResponseStatus::UnknownError);
        return false;
    }
    if (connection) {
        const ConnectionBinding binding(connection, m_server);
        if (!binding.mayBind()) {
            qWarning().noquote() << "The login of" << requester() << "is refused: its connection is bound to"
                                 << (binding.isBoundToLiveUserSession() ? "a live" : "an ended") << "session";
            answerFailure(LoginResponseStatus::UnknownError);
            return false;
        }
    }
    return true;
}

void LoginRequestHandler::chooseRoutine()
{
    if (!mayGoOn())
        return;

    LoginThrottle *throttle = LoginThrottle::of(m_server);
    switch (throttle->reserveCheck(m_request.userName(), m_requesterAddress)) {
    case LoginThrottle::CheckAdmission::LockedOut: {
        const qint64 lockoutMsec = throttle->lockoutRemainingMsec(m_request.userName(), m_requesterAddress);
        qWarning().noquote() << "The login of" << requester()
                             << "is refused without a password check: locked out by failed logins for another"
                             << (lockoutMsec + 999) / 1000 << "s";
        // Answered as every pause is, whichever step found it: the web API tells its caller to wait.
        continueAfter(throttle->refusalDelayMsec(), [this] {
            answer(LoginResponse::pausedRefusal(m_request.requestId(), m_server->config().m_isCloudMode));
        });
        return;
    }
    case LoginThrottle::CheckAdmission::Full:
        qInfo().noquote() << "The login of" << requester()
                          << "waits: the checks under way from its address take the failures left before a lock-out";
        throttle->waitForCheckRelease(m_requesterAddress, this, [this] { chooseRoutine(); });
        return;
    case LoginThrottle::CheckAdmission::Reserved:
        m_reservedIn = throttle;
        break;
    }
    // Failures of the account from elsewhere only slow its answers down: they never keep its owner out.
    if (const int delayMsec = throttle->accountDelayMsec(m_request.userName()); delayMsec > 0) {
        qInfo().noquote() << "The login of" << requester() << "waits" << delayMsec
                          << "ms: the account has recent failed logins";
        continueAfter(delayMsec, [this] {
            if (mayGoOn())
                startRoutine();
        });
        return;
    }
    startRoutine();
}

void LoginRequestHandler::startRoutine()
{
    TcpConnection *connection = this->connection();
    Engine *engine = m_server->engine();
    // No account has a name this long: it is answered as a wrong password before anything looks at the name (its
    // folding and look-ups grow with its length, some with its square), and counted under its address alone.
    if (LoginThrottle::isLongerThanAnyName(m_request.userName())) {
        qWarning().noquote() << "The login of" << requester() << "is refused: the name is longer than any account's";
        m_isRoutineDone = true;
        const LoginResponseStatus wrongPassword =
            engine->serverPropertyEngine()->directoryServerOptions().isDirectoryServerEnabled()
            ? LoginResponseStatus::DirectoryServerInvalidCredentialsError
            : LoginResponseStatus::InvalidPasswordError;
        countOutcome(wrongPassword);
        answerFailure(wrongPassword);
        return;
    }
    const User user = engine->userEngine()->userByUserName(m_request.userName());
    if (engine->serverPropertyEngine()->directoryServerOptions().isDirectoryServerEnabled()
        && (user.isNull() || user.properties().isUserFromDirectoryServer())) {
        m_isDirectoryLogin = true;
        m_directoryRoutine = new LoginViaDirectoryServerRoutine(m_request, m_server);
        m_directoryRoutine->setParent(this);
        connect(m_directoryRoutine, &LoginViaDirectoryServerRoutine::done, this, &LoginRequestHandler::onRoutineDone);
        // A client that leaves takes its directory connections with it.
        if (connection)
            connect(connection, &TcpConnection::isAboutToBeDestroyed, this,
                    &LoginRequestHandler::onConnectionClosedDuringCheck);
        m_directoryRoutine->startAndDeleteLater();
        return;
    }
    m_routine = new LoginViaLocalDatabaseRoutine(m_request, m_server);
    m_routine->setParent(this);
    // The web API answers every failure alike, so there its time must not tell a known name from an unknown one
    // either; a framed client is told which it is by the answer's status.
    m_routine->setHidesWhichNamesExist(m_connectionId.isEmpty());
    connect(m_routine, &LoginViaLocalDatabaseRoutine::done, this, &LoginRequestHandler::onRoutineDone);
    // In a storm of logins the checks queue for the pool longer than clients wait: one whose client is gone is
    // not worth its hash.
    if (connection)
        connect(connection, &TcpConnection::isAboutToBeDestroyed, this,
                &LoginRequestHandler::onConnectionClosedDuringCheck);
    m_routine->startAndDeleteLater();
}

void LoginRequestHandler::onConnectionClosedDuringCheck()
{
    if ((!m_routine && !m_directoryRoutine) || m_isRoutineDone)
        return;
    qWarning().noquote() << "The login of" << requester()
                         << "is dropped: its connection closed during the password check";
    if (m_routine) {
        m_routine->abandon();
        delete m_routine;
    }
    delete m_directoryRoutine;
    // Answered once the connection is gone, not from inside its destruction: the answer then goes nowhere.
    QTimer::singleShot(0, this, [this] { answerFailure(LoginResponseStatus::UnknownError); });
}

void LoginRequestHandler::onRoutineDone(const LoginResponse &loginResponse, UserSession *userSessionOrNullptr)
{
    // The routine has finished: the connection's end no longer concerns it.
    if (TcpConnection *connection = this->connection())
        disconnect(connection, &TcpConnection::isAboutToBeDestroyed, this,
                   &LoginRequestHandler::onConnectionClosedDuringCheck);
    m_isRoutineDone = true;
    countOutcome(loginResponse.status());
    UserSession *session = userSessionOrNullptr;
    if (!session) {
        answer(loginResponse);
        return;
    }
    const QString sessionIdHash = QString::fromLatin1(session->userSessionIdHash().toHex());
    if (!mayBindAfterwards(session)) {
        answerFailure(LoginResponseStatus::UnknownError);
        return;
    }
    qInfo().noquote() << "The login of" << requester() << "succeeded with user session" << sessionIdHash;

    // The answer waits for the commit of the turn (a directory login has just written its user): when the turn
    // rolls back, the client is told of a storage failure instead, and then keeps no session. A session this
    // login made goes with the turn, and the connection is bound only once the turn is kept.
    const bool hasCreatedSession = (m_routine && m_routine->hasCreatedUserSession())
        || (m_directoryRoutine && m_directoryRoutine->hasCreatedUserSession());
    const auto isDiscarded = std::make_shared<bool>(false);
    CommitGate::afterCommit([] {}, [isDiscarded, session = QPointer<UserSession>(session), hasCreatedSession,
                                    sessionIdHash] {
        *isDiscarded = true;
        if (!session || !hasCreatedSession)
            return;
        qWarning().noquote() << "User session" << sessionIdHash
                             << "is ended: the turn of its login rolled back";
        session->deleteLater();
    });
    answer(loginResponse);

    // The answer is on its way first, so that the client knows its session before the session's events come.
    if (m_connectionId.isEmpty())
        return;
    CommitGate::afterCommit([server = QPointer<ZureduDovado>(m_server), connectionId = m_connectionId,
                             session = QPointer<UserSession>(session), isDiscarded] {
        if (*isDiscarded || !server || !session)
            return;
        TcpConnection *connection = server->tcpConnectionPool()->findByConnectionId(connectionId);
        if (!connection)
            return;
        const ConnectionBinding binding(connection, server);
        if (!binding.mayBind())
            return;
        binding.bind(session->userSessionId());
        // A reused session gets a new key, which the server core announces to this connection, now the session's
        // newest; a new session draws its first one on the next turn.
        if (!session->udpCryptKey().isEmpty())
            session->renewUdpCryptKey();
    });
}

void LoginRequestHandler::countOutcome(const LoginResponseStatus &status)
{
    // Released first: the outcome takes the reservation's place.
    releaseCheck();
    LoginThrottle *throttle = LoginThrottle::of(m_server);
    // The account checked: the directory login takes the name in lower case, the local one as it is.
    const QString account = m_isDirectoryLogin
        ? DirectoryServerUserSynchronizerUtil::localUserName(m_request.userName())
        : m_request.userName();
    // The web login checks a password (a decoy's) for an account that may not log in too, and answers it as any
    // failure: its try counts like a wrong password. The framed login refuses it before any check.
    const bool isCheckedRefusal =
        status.value() == LoginResponseStatus::AccountIsNotActiveError && m_connectionId.isEmpty();
    switch (isCheckedRefusal ? LoginResponseStatus::InvalidPasswordError : status.value()) {
    case LoginResponseStatus::Success:
        throttle->recordSuccess(account, m_requesterAddress);
        return;
    case LoginResponseStatus::NoSuchUserError:
    case LoginResponseStatus::InvalidPasswordError:
    // Guessing a directory password is slowed down like guessing a local one.
    case LoginResponseStatus::DirectoryServerInvalidCredentialsError: {
        qWarning().noquote() << "The login of" << requester() << "failed:" << status.name();
        const qint64 lockoutMsec = throttle->recordFailure(m_request.userName(), m_requesterAddress, account);
        if (lockoutMsec > 0) {
            qWarning().noquote() << "Logins of" << requester() << "are locked out for" << lockoutMsec / 1000
                                 << "s after repeated failures";
        }
        return;
    }
    default:
        qInfo().noquote() << "The login of" << requester() << "is refused:" << status.name();
        return;
    }
}

bool LoginRequestHandler::mayBindAfterwards(UserSession *session) const
{
    if (m_connectionId.isEmpty())
        return true;
    TcpConnection *connection = this->connection();
    if (connection && ConnectionBinding(connection, m_server).mayBind())
        return true;
    qWarning().noquote() << "The login of" << requester() << "is dropped: its connection"
                         << (connection ? "was bound to another session" : "closed") << "during the password check";
    if ((m_routine && m_routine->hasCreatedUserSession())
        || (m_directoryRoutine && m_directoryRoutine->hasCreatedUserSession()))
        session->deleteLater();
    return false;
}

void LoginRequestHandler::answer(const LoginResponse &loginResponse)
{
    releaseCheck();
    // The connection's next login starts on a later turn, after this one has bound the connection, if it does.
    leaveConnectionLine();
    finalize(new LoginResponse(loginResponse));
}

void LoginRequestHandler::answerFailure(const LoginResponseStatus &status)
{
    answer(LoginResponse(m_request.requestId(), status, QByteArray(), -1, m_server->config().m_isCloudMode));
}

QString LoginRequestHandler::requester() const
{
    QString text = QStringLiteral("user \"%1\"").arg(LoginThrottle::shownName(m_request.userName()));
    if (!m_requesterAddress.isNull())
        text += QStringLiteral(" from ") + m_requesterAddress.toString();
    if (m_connectionId.isEmpty())
        text += QStringLiteral(" through the web API");
    return text;
}

} // namespace network_message_processor_impl
