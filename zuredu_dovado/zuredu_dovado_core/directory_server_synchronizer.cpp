/*
 * Brings the local users in line with the directory, once after construction, again at each
 * interval and whenever the directory options change. A run goes from restart() through the bind
 * and the search to collectUsers(), which fills m_pending and m_presentUserNames;
 * synchronizeBatch() then writes the users in portions and suspends the directory users missing
 * from the answer. That last step is reached only after a finished search with at least one usable
 * name, since each failure ends the run earlier. m_runSerial tells the current run from an
 * abandoned one whose next portion is still queued.
 */
#include "directory_server_synchronizer.h"

#include "directory_server_options.h"
#include "directory_server_session.h"
#include "directory_server_user_synchronizer_util.h"
#include "engine.h"
#include "engine_event.h"
#include "green_timer.h"
#include "ldap_client.h"
#include "password_store.h"
#include "server_data_engine_events.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "user_set.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <algorithm>

DirectoryServerSynchronizer::DirectoryServerSynchronizer(Engine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_timer(new GreenTimer(this))
    , m_runDeadline(new GreenTimer(this))
{
    // Single shot, because restart() arms it afresh with the interval in force at that time.
    m_timer->setSingleShot(true);
    connect(m_timer, &GreenTimer::timeout, this, &DirectoryServerSynchronizer::restart);
    m_runDeadline->setSingleShot(true);
    connect(m_runDeadline, &GreenTimer::timeout, this, [this] {
        if (!m_session)
            return;
        qWarning().noquote() << "Directory Server synchronisation given up: the directory's answer took more than"
                             << m_runDeadlineMsec / 1000 << "s; nobody is suspended";
        // The deadline covers the connection, the bind and the search, but not the writing of
        // users: deleteSession() stops it as soon as the search results are in.
        deleteSession();
        endRun();
    });
    // New settings start a run (a bind with their account) once they are committed, never for a rolled-back turn.
    connect(m_engine, &Engine::committedEngineEvent, this, &DirectoryServerSynchronizer::onEngineEvent);
    auto *first = new GreenTimer(this);
    first->setSingleShot(true);
    connect(first, &GreenTimer::timeout, this, [this, first] {
        // Options committed in the meantime have started the first run already: a second would repeat it.
        if (m_runSerial == 0)
            restart();
        first->deleteLater();
    });
    // A zero delay puts the first run off until the event loop runs, after the constructor has
    // returned.
    first->start(0);
}

DirectoryServerSynchronizer::~DirectoryServerSynchronizer() = default;

void DirectoryServerSynchronizer::onEngineEvent(const EngineEvent &event)
{
    if (event.type() != EngineEventType::ServerPropertyChanged)
        return;
    const auto &changed = static_cast<const ServerPropertyChangedEngineEvent &>(event);
    if (changed.serverProperty().type() == ServerPropertyType::DirectoryServerOptions)
        restart();
}

// Drops the session so that none of its signals reach this object any more; without a session it
// only stops the deadline. The client and its children are disconnected first, because
// deleteLater() leaves them alive for a while and a late stateChanged could end the run a second
// time. Deleting at once would be wrong, as the call can come from inside one of the client's own
// signals.
void DirectoryServerSynchronizer::deleteSession()
{
    m_runDeadline->stop();
    if (!m_session)
        return;
    m_session->ldapClient()->disconnect(this);
    for (QObject *child : m_session->ldapClient()->children())
        child->disconnect(this);
    m_session->deleteLater();
    m_session = nullptr;
}

// Abandons whatever is under way and starts anew with the options as they are now. When
// synchronisation is switched off it returns with the timer stopped, so nothing runs until the
// options change again.
void DirectoryServerSynchronizer::restart()
{
    m_timer->stop();
    deleteSession();
    // A run still writing users is abandoned too: nobody is suspended on its account.
    ++m_runSerial;
    // Leftovers would spoil the next run: a name still in m_presentUserNames would be taken for a
    // duplicate and would keep a departed user from being suspended.
    m_pending.clear();
    m_presentUserNames.clear();

    const DirectoryServerOptions options = m_engine->serverPropertyEngine()->directoryServerOptions();
    if (!options.isDirectoryServerEnabled() || !options.isUserSyncEnabled())
        return;
    m_session = new DirectoryServerSession(m_engine, options.adminDn(), options.adminPassword(), this);
    connect(m_session->ldapClient(), &LdapClient::stateChanged, this,
            &DirectoryServerSynchronizer::onDirectoryServerAdminSessionStateChanged);
    m_runDeadline->start(m_runDeadlineMsec);
    // 64 bits: an interval of weeks is kept as it is.
    m_intervalMsec = std::max(options.userSyncIntervalInMillis(), MinimumIntervalMsec);
    // Armed when the run starts, not when it ends, so a failed run is also followed by another
    // after the interval. A run still going by then is abandoned by restart().
    m_timer->start(m_intervalMsec);
}

void DirectoryServerSynchronizer::onDirectoryServerAdminSessionStateChanged()
{
    if (!m_session)
        return;
    LdapClient *client = m_session->ldapClient();
    switch (client->state()) {
    case LdapClient::Disconnected:
    case LdapClient::BindFailed:
    case LdapClient::Error:
        deleteSession();
        endRun();
        return;
    // Nothing to do here: the session's own slot sends the bind.
    case LdapClient::Connected:
        return;
    case LdapClient::Bound:
        break;
    }
    const DirectoryServerOptions options = m_engine->serverPropertyEngine()->directoryServerOptions();
    // The presence filter matches every entry below the base DN that has the login attribute,
    // whatever its value.
    const LdapSearchParameters parameters(
        options.baseDnForUserAuth(), LdapSearchScope::WholeSubtree, LdapDerefAliases::DerefAlways, 0, 30, false,
        QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter(options.attrNameForUserAuth())),
        DirectoryServerUserSynchronizerUtil::attributeNamesToFetch(m_engine));
    LdapSearchResults *results = client->search(parameters);
    connect(results, &LdapSearchResults::stateChanged, this,
            &DirectoryServerSynchronizer::onDirectoryServerUsersSearchResultsStateChanged);
}

void DirectoryServerSynchronizer::onDirectoryServerUsersSearchResultsStateChanged()
{
    auto *results = qobject_cast<LdapSearchResults *>(sender());
    // Only results of the current session's client count; anything else belongs to a session
    // already dropped.
    if (!results || !m_session || results->client() != m_session->ldapClient())
        return;
    // The entries are copied out before the session (and the results with it) goes.
    const LdapSearchResults::State state = results->state();
    const QList<LdapSearchResultEntry> entries = results->entries();
    deleteSession();
    if (state != LdapSearchResults::Finished) {
        // The directory client has logged why; entries of a search that did not finish are no complete answer.
        qWarning() << "Directory Server search failure: nobody is suspended";
        endRun();
        return;
    }
    collectUsers(entries);
    if (m_presentUserNames.isEmpty()) {
        // An answer without a single user is more likely a wrong base DN or login attribute than an empty company.
        qWarning() << "Directory Server search found no users: nobody is suspended";
        endRun();
        return;
    }
    synchronizeBatch();
}

// Takes the first value of the login attribute as the user's name. An entry without one is skipped
// and does not count as present. When two entries give the same local name, the first is used and
// the later one is only logged.
void DirectoryServerSynchronizer::collectUsers(const QList<LdapSearchResultEntry> &entries)
{
    const QString loginAttribute = m_engine->serverPropertyEngine()->directoryServerOptions().attrNameForUserAuth();
    for (const LdapSearchResultEntry &entry : entries) {
        const LdapAttribute attribute = DirectoryServerUserSynchronizerUtil::findAttribute(entry.attributes,
                                                                                            loginAttribute);
        if (attribute.values.isEmpty() || attribute.values.first().isEmpty())
            continue;
        const QString userName =
            DirectoryServerUserSynchronizerUtil::localUserName(QString::fromUtf8(attribute.values.first()));
        if (m_presentUserNames.contains(userName)) {
            qWarning().noquote() << "Found duplicate userName records when synchronizing Directory Users, "
                                    " probably you have two or more Directory Users with different letters case, "
                                    " Tesmar lower-cases all User names, duplicate userName :"
                                 << userName;
            continue;
        }
        m_presentUserNames.insert(userName);
        m_pending.insert(userName, entry.attributes);
    }
}

// Writes at most UsersPerTurn users and leaves the rest to a later turn of the event loop, so that
// a large directory does not block the thread. With UsersPerTurn + 1 names, the first call writes
// all but one, and the second writes the last and goes on to the suspensions.
void DirectoryServerSynchronizer::synchronizeBatch()
{
    const quint64 serial = m_runSerial;
    for (int i = 0; i < UsersPerTurn && !m_pending.isEmpty(); ++i) {
        const auto first = m_pending.constBegin();
        // The directory checks the password: a local one never works for these users.
        DirectoryServerUserSynchronizerUtil(m_engine, first.key(), PasswordStore::unusable(), first.value()).sync();
        // Erased only after sync(), which still reads the key and value through this iterator.
        m_pending.erase(first);
    }
    if (!m_pending.isEmpty()) {
        QTimer::singleShot(0, this, [this, serial] {
            // If restart() ran in between, say raising the serial from 3 to 4, this call still
            // holds 3 and does nothing; m_pending then belongs to the new run.
            if (serial == m_runSerial)
                synchronizeBatch();
        });
        return;
    }
    // Needs the full set of present names, which is therefore cleared only afterwards.
    suspendDepartedUsers();
    qInfo() << "Directory Server synchronisation done, users in the directory:" << m_presentUserNames.size();
    m_presentUserNames.clear();
    ++m_completedRuns;
    endRun();
}

// Counts runs that failed as well as those that completed, but not runs abandoned by restart(), so
// m_endedRuns can exceed m_completedRuns.
void DirectoryServerSynchronizer::endRun()
{
    ++m_endedRuns;
}

// Users not marked as coming from the directory are left alone. For the others the update carries
// over the name, password hash, admin flag, properties and creation time, and changes the status
// to Suspended.
void DirectoryServerSynchronizer::suspendDepartedUsers()
{
    UserEngine *users = m_engine->userEngine();
    for (const User &user : users->allUsers()) {
        if (!user.properties().isUserFromDirectoryServer() || m_presentUserNames.contains(user.userName()))
            continue;
        // Already suspended: nothing differs, and another update would only end sessions and notify again.
        if (user.status() != UserStatus(UserStatus::Active))
            continue;
        qInfo().noquote() << "Suspending User due to not being in Directory Server, userName:" << user.userName();
        // A user the engine refuses to suspend is logged and tried again on the next synchronisation.
        users
            ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), UserStatus::Suspended,
                              user.isAdmin(), user.properties(), user.createdUtcMillis(),
                              QDateTime::currentMSecsSinceEpoch()))
            .refusal()
            .log();
    }
}
