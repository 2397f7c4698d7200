#pragma once

#include "network_message_class.h"
#include "response.h"
#include "users_to_rooms_chart.h"

namespace client_server_protocol {

// The requester's users-to-rooms chart: the users and rooms it is told about with their modification times and
// the memberships among them. It carries no error.
class UsersToRoomsChartResponse : public Response
{
public:
    UsersToRoomsChartResponse(); // the null response, with the null chart
    UsersToRoomsChartResponse(quint32 requestId, const UsersToRoomsChart &chart);

    const UsersToRoomsChart &chart() const { return m_chart; }

    static UsersToRoomsChartResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UsersToRoomsChart m_chart;
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersToRoomsChartResponse)

} // namespace client_server_protocol
