#pragma once

#include "network_message_class.h"
#include "response.h"
#include "users_to_rooms_chart.h"

namespace client_server_protocol {

// The requester's users-to-rooms chart: the users and rooms it is told about with their modification times and
// the memberships among them. It carries no error.
class UsersToRoomsChartResponse : public Response
{
#define UsersToRoomsChartResponse_FIELDS(F) F(UsersToRoomsChart, chart, {}, Text, Required, ChartWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UsersToRoomsChartResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersToRoomsChartResponse)

} // namespace client_server_protocol
