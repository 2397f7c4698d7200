/*
 * Runs a directory login as a chain of asynchronous steps, each started by the state change of the
 * one before: early refusals, a place in the line, the service bind, the search, the bind as the
 * entry found, the synchronization and the hand-over to the local routine. A login ends through
 * finish(), which carries a refusal, or through handOver(), which passes on the local routine's
 * answer. Both set m_isFinished, which the slots test first because signals can still arrive until
 * the deferred deletion happens. The deadline and a change of the directory options can end the
 * chain at any step before that.
 */
#include "handshake_login_logout/login/login_via_directory_server_routine.h"

#include "handshake_login_logout/login/login_line.h"
#include "handshake_login_logout/login/login_via_local_database_routine.h"

#include "directory_server_options.h"
#include "directory_server_session.h"
#include "directory_server_user_synchronizer_util.h"
#include "engine.h"
#include "engine_event.h"
#include "input_validators.h"
#include "ldap_client.h"
#include "password_store.h"
#include "server_data_engine_events.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "user_session.h"
#include "zuredu_dovado.h"

#include <QDebug>

using client_server_protocol::LoginRequest;
using client_server_protocol::LoginResponse;

namespace network_message_processor_impl {

namespace {

// Rebuilds the request with only the name changed, so "Anna" is looked up, searched for and
// synchronized as "anna". The request id is kept because the answer carries it.
LoginRequest withLocalUserName(const LoginRequest &request)
{
    return LoginRequest(request.requestId(), DirectoryServerUserSynchronizerUtil::localUserName(request.userName()),
                        request.password(), request.clientType(), request.clientDeviceToken(),
                        request.isClientSignedByProductionCertificate());
}

} // namespace

LoginViaDirectoryServerRoutine::LoginViaDirectoryServerRoutine(const LoginRequest &request, ZureduDovado *server)
    : m_request(withLocalUserName(request))
    , m_server(server)
{
    // Connected from construction, so a change of the options also ends a login that is still
    // waiting in line.
    connect(m_server->engine(), &Engine::engineEvent, this, &LoginViaDirectoryServerRoutine::onEngineEvent);
}

LoginViaDirectoryServerRoutine::~LoginViaDirectoryServerRoutine()
{
    // Null unless a place was taken, so a login that ended while waiting gives nothing back. The
    // place is held until the routine is destroyed, not just until done is emitted.
    if (LoginLine *line = m_line.data())
        line->leave(QByteArray());
}

// Meaningful from the moment done is emitted: handOver() copies the value just before that, and it
// stays false for a login refused here.
bool LoginViaDirectoryServerRoutine::hasCreatedUserSession() const
{
    return m_hasCreatedUserSession;
}

bool LoginViaDirectoryServerRoutine::isLocalAccount() const
{
    // An unknown name yields a null user and counts as not local, so a directory user's first
    // login goes on and the account can be made by the synchronization.
    const User user = m_server->engine()->userEngine()->userByUserName(m_request.userName());
    return !user.isNull() && !user.properties().isUserFromDirectoryServer();
}

bool LoginViaDirectoryServerRoutine::isAccountThatMayNotLogIn() const
{
    const User user = m_server->engine()->userEngine()->userByUserName(m_request.userName());
    return !user.isNull() && user.status().value() != UserStatus::Active;
}

// The early refusals emit done before this method returns, so the caller has to connect to done
// first.
void LoginViaDirectoryServerRoutine::startAndDeleteLater()
{
    // A simple bind without a password is an anonymous bind, which directories accept.
    if (m_request.password().isEmpty()) {
        finish(LoginResponseStatus::InvalidPasswordError);
        return;
    }
    // A directory also finds an entry under spellings that are no local user name (spaces around it, full-width
    // letters), and the entry could then never be taken in. Such a name is answered as a wrong password, without
    // asking the directory: whether the password is right must not show by the answer.
    if (!UserNameInputValidator().validate(m_request.userName()).isValid()) {
        qDebug().noquote() << "Directory Server login refused: the name is no valid local user name";
        finish(LoginResponseStatus::DirectoryServerInvalidCredentialsError);
        return;
    }
    // Tested before the account's status: a suspended local account is thus answered as no such
    // user, like an active one.
    if (isLocalAccount()) {
        qWarning().noquote() << "Directory Server login refused: a local account holds the name, userName:"
                             << m_request.userName();
        finish(LoginResponseStatus::NoSuchUserError);
        return;
    }
    // An account that may not log in is answered as a wrong password whatever the password, without asking the
    // directory: the answer must not tell that the password was right.
    if (isAccountThatMayNotLogIn()) {
        qDebug().noquote() << "Directory Server login refused: the account may not log in, userName:"
                           << m_request.userName();
        finish(LoginResponseStatus::DirectoryServerInvalidCredentialsError);
        return;
    }
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        qWarning().noquote() << "Directory Server login given up: not done within" << kDeadlineMsec / 1000
                             << "s, userName:" << m_request.userName();
        finish(LoginResponseStatus::DirectoryServerUnavailableError);
    });
    m_deadline.start(kDeadlineMsec);
    LoginLine *line = LoginLine::of(m_server, QStringLiteral("directory logins"), kMaxUnderWay);
    // enter() returns false when the login has to wait, as a ninth one does while eight are under
    // way; the callback then starts it later. The deadline may have ended the login by that time,
    // yet m_line is set all the same so that the destructor gives the place back.
    if (!line->enter(QByteArray(), this, [this, line] {
            m_line = line;
            if (!m_isFinished)
                startAdminSession();
        })) {
        qInfo().noquote() << "Directory Server login waits:" << kMaxUnderWay
                          << "others are under way, userName:" << m_request.userName();
        return;
    }
    m_line = line;
    startAdminSession();
}

void LoginViaDirectoryServerRoutine::startAdminSession()
{
    const DirectoryServerOptions options = m_server->engine()->serverPropertyEngine()->directoryServerOptions();
    m_adminSession =
        new DirectoryServerSession(m_server->engine(), options.adminDn(), options.adminPassword(), this);
    connect(m_adminSession->ldapClient(), &LdapClient::stateChanged, this,
            &LoginViaDirectoryServerRoutine::onDirectoryServerAdminSessionStateChanged);
}

void LoginViaDirectoryServerRoutine::onDirectoryServerAdminSessionStateChanged()
{
    // The service connection stays open during the user's bind, so its loss at that stage still
    // ends the login as unavailable.
    if (m_isFinished)
        return;
    LdapClient *client = m_adminSession->ldapClient();
    switch (client->state()) {
    case LdapClient::Disconnected:
    case LdapClient::Error:
        finish(LoginResponseStatus::DirectoryServerUnavailableError);
        return;
    // The credentials refused here come from the server's options, not from the client, hence a
    // different status than for a failed bind of the user.
    case LdapClient::BindFailed:
        finish(LoginResponseStatus::DirectoryServerMisconfigurationError);
        return;
    case LdapClient::Connected:
        return;
    case LdapClient::Bound:
        break;
    }
    // Reading the options again cannot mix two configurations, since onEngineEvent() ends the
    // login when they change.
    const DirectoryServerOptions options = m_server->engine()->serverPropertyEngine()->directoryServerOptions();
    // Two entries already make the login a refusal: the directory need not look for more.
    const LdapSearchParameters parameters(
        options.baseDnForUserAuth(), LdapSearchScope::WholeSubtree, LdapDerefAliases::DerefAlways, 2, 8, false,
        QSharedPointer<LdapSearchFilter>(
            new LdapSearchEqualityMatchFilter(options.attrNameForUserAuth(), m_request.userName().toUtf8())),
        DirectoryServerUserSynchronizerUtil::attributeNamesToFetch(m_server->engine()));
    LdapSearchResults *results = client->search(parameters);
    connect(results, &LdapSearchResults::stateChanged, this,
            &LoginViaDirectoryServerRoutine::onDirectoryServerUserSearchResultsStateChanged);
}

void LoginViaDirectoryServerRoutine::onDirectoryServerUserSearchResultsStateChanged()
{
    auto *results = qobject_cast<LdapSearchResults *>(sender());
    // Once m_userSession exists the entry has been chosen; a further state change of the search
    // must not start a second bind.
    if (m_isFinished || !results || m_userSession)
        return;
    // Used for the log lines only; the search itself is built from the filter object.
    const QString query = m_server->engine()->serverPropertyEngine()->directoryServerOptions().attrNameForUserAuth()
        + QLatin1Char('=') + m_request.userName();
    const QList<LdapSearchResultEntry> &entries = results->entries();
    // A search cut short by its size limit has found duplicates all the same.
    if (results->state() != LdapSearchResults::Finished && entries.size() < 2) {
        qDebug().noquote() << "Directory Server search failure, search query:" << query;
        finish(LoginResponseStatus::DirectoryServerUserSearchError);
        return;
    }
    if (entries.isEmpty()) {
        qDebug().noquote() << "Directory Server search empty, search query:" << query;
        finish(LoginResponseStatus::NoSuchUserError);
        return;
    }
    if (entries.size() > 1) {
        qDebug().noquote() << "Directory Server search found duplicates, search query:" << query;
        finish(LoginResponseStatus::DirectoryServerDuplicateUsersError);
        return;
    }
    // Binding under the name of the entry found, with the password sent, is the password check:
    // Bound means it was right. As a child of the routine, the session goes with it.
    m_userSession = new DirectoryServerSession(m_server->engine(), entries.first().objectName, m_request.password(),
                                               this);
    // Kept from the service account's search for the synchronization, which runs only after the
    // user's bind succeeds.
    m_userSession->setUserEntryAttributes(entries.first().attributes);
    connect(m_userSession->ldapClient(), &LdapClient::stateChanged, this,
            &LoginViaDirectoryServerRoutine::onDirectoryServerUserSessionStateChanged);
}

void LoginViaDirectoryServerRoutine::onDirectoryServerUserSessionStateChanged()
{
    if (m_isFinished)
        return;
    switch (m_userSession->ldapClient()->state()) {
    case LdapClient::Disconnected:
    case LdapClient::Error:
        finish(LoginResponseStatus::DirectoryServerUnavailableError);
        return;
    case LdapClient::BindFailed:
        finish(LoginResponseStatus::DirectoryServerInvalidCredentialsError);
        return;
    case LdapClient::Connected:
        return;
    case LdapClient::Bound:
        break;
    }
    // The directory checked the password; the local table keeps none for directory users.
    DirectoryServerUserSynchronizerUtil sync(m_server->engine(), m_request.userName(), PasswordStore::unusable(),
                                             m_userSession->userEntryAttributes());
    switch (sync.sync()) {
    case DirectoryServerUserSynchronizerUtil::Result::UnsupportedUserName:
        finish(LoginResponseStatus::DirectoryServerUnsupportedUserNameError);
        return;
    // A local account may have taken the name since the check at the start; the answer is the same
    // as there.
    case DirectoryServerUserSynchronizerUtil::Result::LocalAccount:
        finish(LoginResponseStatus::NoSuchUserError);
        return;
    case DirectoryServerUserSynchronizerUtil::Result::Synchronized:
        // Suspended while the directory checked the password: told as a wrong password all the same.
        if (isAccountThatMayNotLogIn()) {
            finish(LoginResponseStatus::DirectoryServerInvalidCredentialsError);
            return;
        }
        handOver();
        return;
    }
}

void LoginViaDirectoryServerRoutine::handOver()
{
    // Set first, so that neither a late connection signal nor a change of the options adds a
    // second answer to the one the local routine gives.
    m_isFinished = true;
    m_deadline.stop();
    auto *local = new LoginViaLocalDatabaseRoutine(m_request, m_server);
    m_localRoutine = local;
    connect(local, &LoginViaLocalDatabaseRoutine::done, this,
            [this, local](const LoginResponse &loginResponse, UserSession *userSessionOrNullptr) {
                // Copied before done is emitted, because a receiver may ask
                // hasCreatedUserSession() from within its slot.
                m_hasCreatedUserSession = local->hasCreatedUserSession();
                emit done(loginResponse, userSessionOrNullptr);
            });
    // Answers before it returns, as no password check is left to wait for; done has therefore been
    // emitted when the deletion is scheduled below.
    local->startWithPasswordCheckedElsewhere();
    deleteLater();
}

void LoginViaDirectoryServerRoutine::onEngineEvent(const EngineEvent &event)
{
    if (m_isFinished || event.type() != EngineEventType::ServerPropertyChanged)
        return;
    // The cast relies on the type test above.
    const auto &changed = static_cast<const ServerPropertyChangedEngineEvent &>(event);
    if (changed.serverProperty().type() == ServerPropertyType::DirectoryServerOptions)
        finish(LoginResponseStatus::DirectoryServerUnavailableError);
}

void LoginViaDirectoryServerRoutine::finish(const LoginResponseStatus &status)
{
    if (m_isFinished)
        return;
    // Set before done is emitted, so that nothing a receiver sets off can answer twice.
    m_isFinished = true;
    m_deadline.stop();
    // A refusal carries no session: an empty session id, -1 as the user id and a null pointer.
    emit done(LoginResponse(m_request.requestId(), status, QByteArray(), -1, m_server->config().m_isCloudMode),
              nullptr);
    // Deferred because this often runs inside a signal from a connection the routine owns, which
    // an immediate delete would destroy in the middle of its own call.
    deleteLater();
}

} // namespace network_message_processor_impl
