/*
 * Builds the set of users visible to the requester, narrows it to the ids named in the request,
 * and asks the presence status manager about each id that is left. The visible set comes first and
 * the request can only shrink it, so naming an id never widens what the requester sees.
 */
#include "presence_statuses/presence_statuses_request_handler.h"

#include "engine.h"
#include "presence_status_manager.h"
#include "presence_statuses_response.h"
#include "requester_standing.h"
#include "user.h"
#include "user_engine.h"
#include "user_set.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QMap>

#include <algorithm>
#include <iterator>

using namespace client_server_protocol;

namespace network_message_processor_impl {

PresenceStatusesRequestHandler::PresenceStatusesRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *PresenceStatusesRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const User requester = engine->userEngine()->userByUserId(m_userId);
    // A requester without a user record is logged and answered with an empty map, so the client is
    // not left waiting.
    if (requester.isNull()) {
        qCritical().noquote() << QStringLiteral("User not found by userId=%1.").arg(m_userId);
        return new PresenceStatusesResponse(m_request.requestId(), {});
    }

    // Everybody's presence is an administrator's to see only while he may act as one.
    FlatSet<qint64> visibleUserIds = RequesterStanding::isActiveAdmin(requester)
        ? engine->userEngine()->allUsers().userIds()
        : engine->userToRoomRelationEngine()->roomMateUserIdsByUserId(m_userId);
    // The requester is added explicitly, so he is covered even with no room mates; in a set, a
    // second insertion changes nothing.
    visibleUserIds.insert(m_userId);

    QList<qint64> userIds;
    if (m_request.userIds().isEmpty()) {
        userIds = visibleUserIds.values();
    } else {
        // Both ascending and without repeats, so the intersection is too.
        std::set_intersection(visibleUserIds.begin(), visibleUserIds.end(), m_request.userIds().begin(),
                              m_request.userIds().end(), std::back_inserter(userIds));
    }

    QMap<qint64, PresenceStatus> presenceStatuses;
    PresenceStatusManager *manager = m_server->presenceStatusManager();
    for (const qint64 userId : std::as_const(userIds))
        presenceStatuses.insert(userId, manager->finalPresenceStatus(userId));
    return new PresenceStatusesResponse(m_request.requestId(), presenceStatuses);
}

} // namespace network_message_processor_impl
