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

// GET room-permissions/{id}: the caller's effective permissions in a room of which the caller is a member (an
// active administrator may ask about any room).
class GetRoomPermissionsJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

    void start() override;
};

} // namespace http_request_processor_impl
