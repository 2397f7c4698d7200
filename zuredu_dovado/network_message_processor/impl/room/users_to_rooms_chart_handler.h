#pragma once

// The users-to-rooms chart of the requester. The chart is read from the engine on the main thread; its checksum,
// a hash over the whole chart, is compared with the client's on the process thread pool, and a client whose copy
// is current gets the null chart.

#include "request_handler.h"

#include "users_to_rooms_chart.h"
#include "users_to_rooms_chart_request.h"
#include "users_to_rooms_chart_response.h"

#include "smart_runnable.h"

#include <QObject>

namespace network_message_processor_impl {

class UsersToRoomsChartRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::UsersToRoomsChartRequest;

    explicit UsersToRoomsChartRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    // Builds the chart and hands it to a pool task, whose answer comes back to finalize on this thread.
    void startAndDeleteLater() override;

private:
    RequestType m_request;
};

// Runs once on a pool thread, which deletes it afterwards. It reads only its own copies, which nobody changes.
class CreateUsersToRoomsChartResponseTask : public QObject, public SmartRunnable
{
    Q_OBJECT

public:
    CreateUsersToRoomsChartResponseTask(const client_server_protocol::UsersToRoomsChartRequest &request,
                                        const UsersToRoomsChart &chart);

    void execute() override;

signals:
    // The receiver takes the response over.
    void done(client_server_protocol::Response *response);

private:
    const client_server_protocol::UsersToRoomsChartRequest m_request;
    const UsersToRoomsChart m_chart;
};

} // namespace network_message_processor_impl
