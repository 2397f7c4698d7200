/*
 * Merges the four room sets of a user's sessions on request and publishes the result. The session
 * pool's change signal starts each publication: the slot lists the user's sessions, unites their
 * sets and sends one event to the room mates. A session about to be destroyed is given an empty
 * summary, which feeds the same path.
 */
#include "intercom_summary_manager.h"

#include "tcp_connection_finder.h"
#include "user_intercom_summary_changed_event.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <algorithm>
#include <iterator>

namespace {

void unite(FlatSet<qint64> &into, const FlatSet<qint64> &other)
{
    if (other.isEmpty())
        return;
    if (into.isEmpty()) {
        into = other;
        return;
    }
    // std::set_union needs both sets in ascending order and writes a shared id once: {1, 3} and
    // {3, 5} become {1, 3, 5}. The result goes to a list of its own because the output may not
    // overlap the ranges being read.
    QList<qint64> united;
    united.reserve(into.size() + other.size());
    std::set_union(into.begin(), into.end(), other.begin(), other.end(), std::back_inserter(united));
    into = FlatSet<qint64>(united);
}

} // namespace

IntercomSummaryManager::IntercomSummaryManager(ZureduDovado *server)
    : QObject(server)
    , m_server(server)
{
    UserSessionPool *pool = server->userSessionPool();
    connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &IntercomSummaryManager::onUserSessionIsAboutToBeDestroyed);
    connect(pool, &UserSessionPool::userSessionUserIntercomSummaryChanged, this,
            &IntercomSummaryManager::onUserSessionUserIntercomSummaryChanged);
}

UserIntercomSummary IntercomSummaryManager::userIntercomSummaryByUserId(qint64 userId) const
{
    return mergedUserIntercomSummary(userId, m_server->userSessionPool()->allByUserId(userId));
}

UserIntercomSummary IntercomSummaryManager::mergedUserIntercomSummary(qint64 userId,
                                                                      const QList<UserSession *> &userSessions)
{
    FlatSet<qint64> receiveAudio;
    FlatSet<qint64> streamAudio;
    FlatSet<qint64> receiveCamera;
    FlatSet<qint64> streamCamera;
    // A room stays in the result until the last session naming it gives it up: {4} and {4, 7} give
    // {4, 7}.
    for (const UserSession *session : userSessions) {
        const UserIntercomSummary &summary = session->userIntercomSummary();
        unite(receiveAudio, summary.roomIdsToReceiveAudioFrom());
        unite(streamAudio, summary.roomIdsToStreamAudioTo());
        unite(receiveCamera, summary.roomIdsToReceiveCameraFrom());
        unite(streamCamera, summary.roomIdsToStreamCameraTo());
    }
    return UserIntercomSummary(userId, receiveAudio, streamAudio, receiveCamera, streamCamera);
}

void IntercomSummaryManager::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // The session is still in the pool: the summary published now is the user's without this session's rooms.
    userSession->setUserIntercomSummary(UserIntercomSummary(userSession->userId(), {}, {}, {}, {}));
}

void IntercomSummaryManager::onUserSessionUserIntercomSummaryChanged(UserSession *userSession)
{
    const qint64 userId = userSession->userId();
    // Built from all the user's sessions, not just the one that signalled, so rooms held by
    // another session stay in the event.
    const client_server_protocol::UserIntercomSummaryChangedEvent event(userIntercomSummaryByUserId(userId));
    TcpConnectionFinder(m_server).connectionsOfRoomMates(userId).sendToClients(event);
}
