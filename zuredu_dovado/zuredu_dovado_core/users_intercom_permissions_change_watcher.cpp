/*
 * Checks the sessions' intercom summaries again after committed engine events that can change
 * permissions. The event type decides which sessions are looked at: those of one user, those whose
 * summary names a room, or all of them when the basic permissions change. Each chosen summary then
 * goes through the permission filter, and only a summary that comes out different is written back
 * to its session.
 */
#include "users_intercom_permissions_change_watcher.h"

#include "effective_permissions_cache.h"
#include "engine.h"
#include "permission_watcher_util.h"
#include "room_engine_events.h"
#include "server_data_engine_events.h"
#include "user_engine_events.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

namespace {

// Only these five intercom flags count: two sets that differ in any other room permission are
// equal here. The order of the arguments does not matter.
bool intercomPermissionsDiffer(const RoomPermissions &a, const RoomPermissions &b)
{
    return a.canUseIntercom() != b.canUseIntercom() || a.canIntercomListen() != b.canIntercomListen()
        || a.canIntercomTalk() != b.canIntercomTalk() || a.canIntercomWatchVideo() != b.canIntercomWatchVideo()
        || a.canIntercomStreamVideo() != b.canIntercomStreamVideo();
}

// Public and private rooms have separate basic permissions, and a difference in either is enough:
// if only canIntercomTalk of the private ones is switched, the first comparison is false and the
// second makes the result true. Other property changes give false, which spares the pass over all
// sessions.
bool basicIntercomPermissionsChanged(const ServerPropertyChangedEngineEvent &event)
{
    const ServerProperty &property = event.serverProperty();
    const ServerProperty &oldProperty = event.oldServerProperty();
    return intercomPermissionsDiffer(property.toBasicPublicRoomPermissions(), oldProperty.toBasicPublicRoomPermissions())
        || intercomPermissionsDiffer(property.toBasicPrivateRoomPermissions(),
                                     oldProperty.toBasicPrivateRoomPermissions());
}

} // namespace

UsersIntercomPermissionsChangeWatcher::UsersIntercomPermissionsChangeWatcher(ZureduDovado *server)
    : QObject(server)
    , m_server(server)
{
    // The cache must drop what an event changed before this watcher filters through it; it follows the turn's own
    // writes, and this watcher, which changes the sessions and what their room mates are told, hears of a change
    // only once it is committed, so a rolled-back turn leaves every summary as it was.
    EffectivePermissionsCache::instance(server->engine());
    // Direct, so that the handler runs inside the emit and uses the event reference while the
    // emitter still holds the event.
    connect(server->engine(), &Engine::committedEngineEvent, this,
            &UsersIntercomPermissionsChangeWatcher::onEngineEvent, Qt::DirectConnection);
}

void UsersIntercomPermissionsChangeWatcher::onEngineEvent(const EngineEvent &event)
{
    UserSessionPool *pool = m_server->userSessionPool();
    // The casts below are unchecked and rely on this value, so each case must name the event class
    // that carries its type.
    switch (event.type().value()) {
    case EngineEventType::UserToRoomRelationCreated:
        refilterUserSessions(pool->allByUserId(static_cast<const UserToRoomRelationCreatedEngineEvent &>(event).userId()));
        break;
    case EngineEventType::UserToRoomRelationUpdated:
        refilterUserSessions(pool->allByUserId(static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event).userId()));
        break;
    case EngineEventType::UserToRoomRelationDeleted:
        refilterUserSessions(pool->allByUserId(static_cast<const UserToRoomRelationDeletedEngineEvent &>(event).userId()));
        break;
    case EngineEventType::UserUpdated:
        refilterUserSessions(pool->allByUserId(static_cast<const UserUpdatedEngineEvent &>(event).user().userId()));
        break;
    case EngineEventType::RoomUpdated:
        // A room matters only to summaries that name it; the other sessions have nothing to lose
        // by its change.
        refilterUserSessions(userSessionsWithRoom(static_cast<const RoomUpdatedEngineEvent &>(event).roomId()));
        break;
    case EngineEventType::RoomDeleted:
        // The room's memberships are gone already, so its former members are found through their summaries.
        refilterUserSessions(userSessionsWithRoom(static_cast<const RoomDeletedEngineEvent &>(event).roomId()));
        break;
    case EngineEventType::ServerPropertyChanged:
        // This is the one case that touches every session, hence the check that an intercom flag
        // really differs.
        if (basicIntercomPermissionsChanged(static_cast<const ServerPropertyChangedEngineEvent &>(event)))
            refilterUserSessions(pool->allUserSessions());
        break;
    default:
        break;
    }
}

// Works on any list of sessions, also an empty one, as for a user who has no session at the
// moment.
void UsersIntercomPermissionsChangeWatcher::refilterUserSessions(const QList<UserSession *> &userSessions)
{
    Engine *engine = m_server->engine();
    for (UserSession *userSession : userSessions) {
        const UserIntercomSummary filtered =
            PermissionWatcherUtil::filterUserIntercomSummary(engine, userSession->userIntercomSummary());
        // Without this comparison every event would set, and so might announce, summaries that
        // stayed the same. If a summary names rooms 3 and 5 and the user loses the right to 5, the
        // filtered one names 3 and is set; a second run finds it equal and leaves it.
        if (!(filtered == userSession->userIntercomSummary()))
            userSession->setUserIntercomSummary(filtered);
    }
}

QList<UserSession *> UsersIntercomPermissionsChangeWatcher::userSessionsWithRoom(qint64 roomId) const
{
    QList<UserSession *> userSessions;
    for (UserSession *userSession : m_server->userSessionPool()->allUserSessions()) {
        const UserIntercomSummary &summary = userSession->userIntercomSummary();
        // One condition over the four sets, so a session is listed once even if the room is in
        // several of them. The summaries hold plain room ids, which is why a room that is already
        // deleted can still be matched.
        if (summary.roomIdsToReceiveAudioFrom().contains(roomId) || summary.roomIdsToStreamAudioTo().contains(roomId)
            || summary.roomIdsToReceiveCameraFrom().contains(roomId)
            || summary.roomIdsToStreamCameraTo().contains(roomId))
            userSessions.append(userSession);
    }
    return userSessions;
}
