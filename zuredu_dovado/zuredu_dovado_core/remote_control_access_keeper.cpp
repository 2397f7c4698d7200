/*
 * Keeps a map from room to allowed users and turns its changes into events for the users
 * concerned. A change updates the map first, adjusts the session pool subscription when the map
 * gains its first room or loses its last, and sends at the end, so a lookup made during a send
 * sees the new state. While a permission is held, a new session leads to a queued resend, and the
 * end of the owning session withdraws every room.
 */
#include "remote_control_access_keeper.h"

#include "remote_control_enabled_event.h"
#include "tcp_connection_finder.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QMetaObject>

#include <algorithm>
#include <iterator>
#include <utility>

using client_server_protocol::RemoteControlEnabledEvent;

RemoteControlAccessKeeper::RemoteControlAccessKeeper(ZureduDovado *server, const QByteArray &userSessionId)
    : m_server(server)
    , m_userSessionId(userSessionId)
{
}

RemoteControlAccessKeeper::~RemoteControlAccessKeeper() = default;

void RemoteControlAccessKeeper::setEnabledUserIds(qint64 roomId, const FlatSet<qint64> &enabledUserIds)
{
    const auto entry = m_enabledUserIdsByRoomId.constFind(roomId);
    const bool hasEntry = entry != m_enabledUserIdsByRoomId.cend();

    if (enabledUserIds.isEmpty()) {
        if (hasEntry)
            disableForRoom(roomId);
        return;
    }
    if (!hasEntry) {
        // Must be read before the insert: followSessionPool compares it with the state afterwards
        // to see whether this is the first room.
        const bool wasHoldingAny = !m_enabledUserIdsByRoomId.isEmpty();
        m_enabledUserIdsByRoomId.insert(roomId, enabledUserIds);
        followSessionPool(wasHoldingAny);
        sendToUsers(enabledUserIds, roomId, enabledUserIds);
        return;
    }
    if (*entry == enabledUserIds)
        return;

    // Worked out before the insert below replaces the value that the entry points to. With {1, 2,
    // 3} stored and {2, 4} given, users 1 and 3 are removed: 2 and 4 receive {2, 4}, while 1 and 3
    // receive the empty list.
    QList<qint64> removedUserIds;
    std::set_difference(entry->begin(), entry->end(), enabledUserIds.begin(), enabledUserIds.end(),
                        std::back_inserter(removedUserIds));
    m_enabledUserIdsByRoomId.insert(roomId, enabledUserIds);
    sendToUsers(enabledUserIds, roomId, enabledUserIds);
    sendToUsers(FlatSet<qint64>(removedUserIds), roomId, {});
}

void RemoteControlAccessKeeper::disableForRoom(qint64 roomId)
{
    const auto entry = m_enabledUserIdsByRoomId.constFind(roomId);
    if (entry == m_enabledUserIdsByRoomId.cend())
        return;
    // Copied because the erase invalidates the entry, and the recipients are still needed after
    // it.
    const FlatSet<qint64> userIds = *entry;
    m_enabledUserIdsByRoomId.erase(entry);
    followSessionPool(true);
    sendToUsers(userIds, roomId, {});
}

bool RemoteControlAccessKeeper::isRemoteControlEnabled(qint64 userId, qint64 roomId) const
{
    const auto entry = m_enabledUserIdsByRoomId.constFind(roomId);
    return entry != m_enabledUserIdsByRoomId.cend() && entry->contains(userId);
}

void RemoteControlAccessKeeper::disableAll()
{
    if (m_enabledUserIdsByRoomId.isEmpty())
        return;
    // The map is emptied before the first send, so no room counts as enabled any more while the
    // events go out.
    const QMap<qint64, FlatSet<qint64>> withdrawn = std::exchange(m_enabledUserIdsByRoomId, {});
    followSessionPool(true);
    for (auto entry = withdrawn.cbegin(); entry != withdrawn.cend(); ++entry)
        sendToUsers(entry.value(), entry.key(), {});
}

void RemoteControlAccessKeeper::onUserSessionCreated(UserSession *userSession)
{
    if (userSession->userSessionId() == m_userSessionId)
        return;
    // The call carries the id, not the pointer, since the session may be gone by the next turn;
    // the resend looks it up again. With this keeper as context, Qt drops the call if the keeper
    // is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, userSessionId = userSession->userSessionId()] { resendToUserSession(userSessionId); },
        Qt::QueuedConnection);
}

void RemoteControlAccessKeeper::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // Runs before the session is destroyed, while the pool can still supply the allowing user's id
    // for the events.
    if (userSession->userSessionId() == m_userSessionId)
        disableAll();
}

void RemoteControlAccessKeeper::resendToUserSession(const QByteArray &userSessionId)
{
    // Checked again because the permissions may have been withdrawn since the call was queued.
    if (m_enabledUserIdsByRoomId.isEmpty() || userSessionId == m_userSessionId)
        return;
    const UserSession *userSession = m_server->userSessionPool()->findByUserSessionId(userSessionId);
    if (userSession == nullptr)
        return;
    const qint64 userId = userSession->userId();
    const qint64 allower = allowerUserId();
    for (auto entry = m_enabledUserIdsByRoomId.cbegin(); entry != m_enabledUserIdsByRoomId.cend(); ++entry) {
        if (entry.value().contains(userId)) {
            TcpConnectionFinder(m_server).connectionsOfUser(userId).sendToClients(
                RemoteControlEnabledEvent(allower, entry.key(), entry.value()));
        }
    }
}

qint64 RemoteControlAccessKeeper::allowerUserId() const
{
    const UserSession *userSession = m_server->userSessionPool()->findByUserSessionId(m_userSessionId);
    return userSession != nullptr ? userSession->userId() : -1;
}

void RemoteControlAccessKeeper::sendToUsers(const FlatSet<qint64> &recipientUserIds, qint64 roomId,
                                            const FlatSet<qint64> &enabledUserIds) const
{
    if (recipientUserIds.isEmpty())
        return;
    TcpConnectionFinder(m_server)
        .connectionsOfUsers(recipientUserIds.values())
        .sendToClients(RemoteControlEnabledEvent(allowerUserId(), roomId, enabledUserIds));
}

void RemoteControlAccessKeeper::followSessionPool(bool wasHoldingAny)
{
    // Acts only when the map turns from empty to filled or back. Connecting again for a second
    // room would make each slot run twice per signal.
    const bool isHoldingAny = !m_enabledUserIdsByRoomId.isEmpty();
    if (isHoldingAny == wasHoldingAny)
        return;
    UserSessionPool *pool = m_server->userSessionPool();
    if (isHoldingAny) {
        connect(pool, &UserSessionPool::userSessionCreated, this, &RemoteControlAccessKeeper::onUserSessionCreated);
        connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
                &RemoteControlAccessKeeper::onUserSessionIsAboutToBeDestroyed);
    } else {
        disconnect(pool, &UserSessionPool::userSessionCreated, this, &RemoteControlAccessKeeper::onUserSessionCreated);
        disconnect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
                   &RemoteControlAccessKeeper::onUserSessionIsAboutToBeDestroyed);
    }
}
