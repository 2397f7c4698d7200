/*
 * Keeps a record of each accepted connection and picks which one to close among those not yet
 * logged in. A ConnectionTicket, a child of the socket, adds its entry when constructed and
 * removes it when destroyed, so an entry lasts as long as its socket's ticket. An entry that is
 * neither logged in nor closing stands in two indexes, one for all peers and one for its own peer,
 * both sorted by progress and then by serial. One mutex guards all of this, as the calls may come
 * from different threads.
 */
#include "impl/connection_registry.h"

#include <QAbstractSocket>
#include <QSslSocket>
#include <QDateTime>
#include <QMetaObject>

namespace qtaux_network_impl {

quint64 ConnectionRegistry::add(QObject *ticket, const QHostAddress &peer)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Serials rise with each connection, so a smaller one means an older connection. Zero stands
    // for "none" in first() and closeOldestPreLogin, so no entry may have it.
    const quint64 serial = m_nextSerial++;
    Entry &entry = m_entries[serial];
    entry.ticket = ticket;
    entry.peer = peer;
    entry.acceptedMsec = QDateTime::currentMSecsSinceEpoch();
    m_preLogin.byProgress[Silent].insert(serial);
    m_preLoginByPeer[peer].byProgress[Silent].insert(serial);
    return serial;
}

int ConnectionRegistry::PreLogin::size() const
{
    int count = 0;
    for (const std::set<quint64> &serials : byProgress)
        count += int(serials.size());
    return count;
}

// Progress outranks age: with serials 7 and 9 in the first set and 3 in the second, the result is
// 7, although 3 is older. Within a set the smallest serial comes first.
quint64 ConnectionRegistry::PreLogin::first() const
{
    for (const std::set<quint64> &serials : byProgress) {
        if (!serials.empty())
            return *serials.begin();
    }
    return 0;
}

// Expects the mutex to be held and entry.progress to be still the value under which the serial was
// filed. A peer's index goes with its last serial, so the map does not grow with every address
// ever seen.
void ConnectionRegistry::forgetPreLogin(quint64 serial, const Entry &entry)
{
    m_preLogin.byProgress[entry.progress].erase(serial);
    const auto it = m_preLoginByPeer.find(entry.peer);
    if (it == m_preLoginByPeer.end())
        return;
    it.value().byProgress[entry.progress].erase(serial);
    if (it.value().size() == 0)
        m_preLoginByPeer.erase(it);
}

void ConnectionRegistry::remove(quint64 serial)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(serial);
    if (it == m_entries.end())
        return;
    const Entry &entry = it->second;
    // A closing entry left the indexes when it was chosen and is only counted, so this case is
    // tested first; a logged-in entry is in neither place.
    if (entry.closing)
        --m_closingCount;
    else if (!entry.loggedIn)
        forgetPreLogin(serial, entry);
    m_entries.erase(it);

    // Many endings share one queued call: after the first, nothing more is posted until
    // endNotificationTaken or setEndListener resets the flag.
    if (m_endListener != nullptr && !m_endNotificationPending) {
        m_endNotificationPending = true;
        // Posted under the mutex: the listener clears itself under it before it goes, so it is alive here.
        QMetaObject::invokeMethod(m_endListener, "onConnectionEnded", Qt::QueuedConnection);
    }
}

void ConnectionRegistry::markLoggedIn(quint64 serial)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(serial);
    if (it == m_entries.end() || it->second.loggedIn)
        return;
    Entry &entry = it->second;
    if (!entry.closing)
        forgetPreLogin(serial, entry);
    entry.loggedIn = true;
}

void ConnectionRegistry::markProgress(quint64 serial, Progress progress)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(serial);
    // Progress only moves forward; a repeated or lower value changes nothing.
    if (it == m_entries.end() || it->second.progress >= progress)
        return;
    Entry &entry = it->second;
    const bool isPreLogin = !entry.loggedIn && !entry.closing;
    // The serial must leave its old set before progress changes, because forgetPreLogin looks it
    // up by the current value.
    if (isPreLogin)
        forgetPreLogin(serial, entry);
    entry.progress = progress;
    if (isPreLogin) {
        m_preLogin.byProgress[progress].insert(serial);
        m_preLoginByPeer[entry.peer].byProgress[progress].insert(serial);
    }
}

// Chooses among all peers when ofPeer is null, otherwise only among that peer's connections.
// Returns false when there is no candidate; peer and ageMsec are optional outputs.
bool ConnectionRegistry::closeOldestPreLogin(const QHostAddress *ofPeer, QHostAddress *peer, qint64 *ageMsec)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    quint64 serial = 0;
    if (ofPeer == nullptr) {
        serial = m_preLogin.first();
    } else {
        const auto it = m_preLoginByPeer.constFind(*ofPeer);
        serial = it == m_preLoginByPeer.cend() ? 0 : it.value().first();
    }
    if (serial == 0)
        return false;
    Entry &entry = m_entries.at(serial);
    forgetPreLogin(serial, entry);
    // The entry stays until its ticket is destroyed, but from here it no longer counts as live and
    // cannot be chosen again, so repeated calls pick different connections even before the first
    // has closed.
    entry.closing = true;
    ++m_closingCount;
    if (peer != nullptr)
        *peer = entry.peer;
    if (ageMsec != nullptr)
        *ageMsec = QDateTime::currentMSecsSinceEpoch() - entry.acceptedMsec;
    // The ticket lives while its entry does, and its entry cannot go while the mutex is held. The call runs on the
    // socket's thread, or never when the socket goes first.
    auto *ticket = static_cast<ConnectionTicket *>(entry.ticket);
    QMetaObject::invokeMethod(ticket, [ticket] { ticket->closeConnection(); }, Qt::QueuedConnection);
    return true;
}

int ConnectionRegistry::liveCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Ten entries with three closing give seven.
    return int(m_entries.size()) - m_closingCount;
}

int ConnectionRegistry::entryCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

int ConnectionRegistry::preLoginCount(const QHostAddress &peer) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_preLoginByPeer.constFind(peer);
    return it == m_preLoginByPeer.cend() ? 0 : it.value().size();
}

bool ConnectionRegistry::isLoggedIn(quint64 serial) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(serial);
    return it != m_entries.end() && it->second.loggedIn;
}

void ConnectionRegistry::setEndListener(QObject *listener)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_endListener = listener;
    // A notification still pending for the previous listener must not keep the new one from
    // getting its first.
    m_endNotificationPending = false;
}

void ConnectionRegistry::endNotificationTaken()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_endNotificationPending = false;
}

ConnectionTicket::ConnectionTicket(std::shared_ptr<ConnectionRegistry> registry, const QHostAddress &peer,
                                   QObject *socket)
    : QObject(socket)
    , m_registry(std::move(registry))
    , m_serial(m_registry->add(this, peer))
{
}

ConnectionTicket::~ConnectionTicket()
{
    m_registry->remove(m_serial);
}

void ConnectionTicket::closeConnection()
{
    // Aborting closes the descriptor at once; the socket's owner sees the disconnection and lets it go. A TLS
    // socket aborts its plain socket beneath through its own abort, which QAbstractSocket's does not call.
    if (auto *sslSocket = qobject_cast<QSslSocket *>(parent()))
        sslSocket->abort();
    else if (auto *socket = qobject_cast<QAbstractSocket *>(parent()))
        socket->abort();
}

} // namespace qtaux_network_impl
