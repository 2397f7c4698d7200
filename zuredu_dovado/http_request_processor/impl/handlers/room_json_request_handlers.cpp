/*
 * Answers three GET routes of the web API: the room list, the user list and the caller's
 * permissions in one room. Both lists take only the ids from a users-to-rooms chart response, then
 * read the rows from the engine and turn them into JSON. The permissions route requests its single
 * room first and calculates the permissions only when the response contains that room, so the room
 * id taken from the path has to be kept from building the request until its response is handled.
 */
#include "handlers/room_json_request_handlers.h"

#include "json/json_forms.h"

#include "effective_permissions_calculator.h"
#include "engine.h"
#include "room_engine.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "rooms_display_names_watcher.h"
#include "text_message_engine.h"
#include "unread_text_messages_summary.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"
#include "users_to_rooms_chart_request.h"
#include "users_to_rooms_chart_response.h"
#include "zuredu_dovado.h"

#include <QJsonArray>

using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::RoomsByRoomIdsRequest;
using client_server_protocol::RoomsByRoomIdsResponse;
using client_server_protocol::UsersToRoomsChartRequest;
using client_server_protocol::UsersToRoomsChartResponse;

namespace http_request_processor_impl {

std::unique_ptr<Request> UsersToRoomsChartJsonRequestHandler::createRequest()
{
    return std::make_unique<UsersToRoomsChartRequest>(0, QByteArray());
}

const WebApiRoute &GetRoomsJsonRequestHandler::route()
{
    // Built on the first call and shared afterwards. The pattern is anchored at both ends, so
    // "rooms/7" does not match it.
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^rooms$"));
    return route;
}

QJsonObject GetRoomsJsonRequestHandler::responseToJson(const Response &response)
{
    const auto *chartResponse = dynamic_cast<const UsersToRoomsChartResponse *>(&response);
    // A response of another type, or no server, gives an object without the "rooms" member, not an
    // empty list.
    if (!chartResponse || !server())
        return {};
    Engine *engine = server()->engine();
    const qint64 userId = this->userId();
    const RoomSet rooms = engine->roomEngine()->roomsByRoomIds(chartResponse->chart().roomIdToLastModifiedPairs().keys());
    // Fetched once for the user before the loop, which then only looks up each room's count in it.
    const UnreadTextMessagesSummary unread = engine->textMessageEngine()->unreadTextMessagesSummaryByUserId(userId);
    RoomsDisplayNamesWatcher *displayNames = RoomsDisplayNamesWatcher::instance(engine);
    QJsonArray roomsJson;
    for (const Room &room : rooms.rooms()) {
        const qint64 roomId = room.roomId();
        roomsJson.append(roomToJson(room,
                                    engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId),
                                    displayNames->roomDisplayName(roomId, userId), unread.unreadTextMessageCount(roomId),
                                    engine->textMessageEngine()->latestTopLevelTextMessageByRoomId(roomId)));
    }
    return QJsonObject{{QStringLiteral("rooms"), roomsJson}};
}

const WebApiRoute &GetUsersJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^users$"));
    return route;
}

QJsonObject GetUsersJsonRequestHandler::responseToJson(const Response &response)
{
    const auto *chartResponse = dynamic_cast<const UsersToRoomsChartResponse *>(&response);
    if (!chartResponse || !server())
        return {};
    const UserSet users = server()->engine()->userEngine()->usersByUserIds(
        FlatSet<qint64>(chartResponse->chart().userIdToLastModifiedPairs().keys()));
    QJsonArray usersJson;
    for (const User &user : users.users())
        usersJson.append(userToJson(user));
    return QJsonObject{{QStringLiteral("users"), usersJson}};
}

const WebApiRoute &GetRoomPermissionsJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^room-permissions/\\d+$"));
    return route;
}

std::unique_ptr<Request> GetRoomPermissionsJsonRequestHandler::createRequest()
{
    // For room-permissions/42 this stores 42, which handleResponse needs again. The result must be
    // checked although the route admits only digits: a run of digits can be too long for a qint64.
    if (!pathId(&m_roomId)) {
        // Set before returning null, so that the answer names the room id in place of the general
        // "Cannot create Request".
        refuseRequest(JsonResponse::badRequest(QStringLiteral("Cannot parse roomId")));
        return nullptr;
    }
    return std::make_unique<RoomsByRoomIdsRequest>(0, FlatSet<qint64>{m_roomId});
}

JsonResponse GetRoomPermissionsJsonRequestHandler::handleResponse(const Response &response)
{
    const auto *rooms = dynamic_cast<const RoomsByRoomIdsResponse *>(&response);
    // A room absent from the response is answered with 404, whatever the reason for its absence,
    // and no permissions are calculated for it.
    if (!rooms || !rooms->rooms().roomIds().contains(m_roomId) || !server())
        return JsonResponse::notFound();
    const QJsonObject roomPermissions{
        {QStringLiteral("roomId"), m_roomId},
        {QStringLiteral("permissions"),
         roomPermissionsToJson(
             EffectivePermissionsCalculator::calculateRoomPermissions(userId(), m_roomId, server()->engine()))},
    };
    return JsonResponse(QJsonObject{{QStringLiteral("roomPermissions"), roomPermissions}});
}

} // namespace http_request_processor_impl
