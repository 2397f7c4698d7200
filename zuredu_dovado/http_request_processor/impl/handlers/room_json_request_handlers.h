#pragma once

#include "handlers/json_request_handler.h"
#include "routes/web_api_route.h"

namespace http_request_processor_impl {

// GET rooms and GET users: the caller's users-to-rooms chart, with the rooms or users it names in their JSON form.
class UsersToRoomsChartJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
};

class GetRoomsJsonRequestHandler : public UsersToRoomsChartJsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    QJsonObject responseToJson(const client_server_protocol::Response &response) override;
};

class GetUsersJsonRequestHandler : public UsersToRoomsChartJsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    QJsonObject responseToJson(const client_server_protocol::Response &response) override;
};

// GET room-permissions/{id}: the caller's effective permissions in a room of his. The room is asked for as the
// framed client asks for it (RoomsByRoomIdsRequest), whose answer holds only the caller's own rooms: a room of others
// is answered as a missing one, so that the answer tells no one which rooms exist.
class GetRoomPermissionsJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    JsonResponse handleResponse(const client_server_protocol::Response &response) override;

private:
    qint64 m_roomId = 0;
};

} // namespace http_request_processor_impl
