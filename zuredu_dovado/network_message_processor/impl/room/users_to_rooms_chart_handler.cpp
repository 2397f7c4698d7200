#include "room/users_to_rooms_chart_handler.h"

#include "execution_monitor.h"
#include "users_to_rooms_chart_builder.h"
#include "zuredu_dovado.h"

#include <QThreadPool>

using namespace client_server_protocol;

namespace network_message_processor_impl {

void UsersToRoomsChartRequestHandler::startAndDeleteLater()
{
    const UsersToRoomsChart chart = UsersToRoomsChartBuilder(m_userId, m_server->engine()).chart();
    auto *task = new CreateUsersToRoomsChartResponseTask(m_request, chart);
    // Emitted on the pool thread, so finalize runs queued on this one.
    connect(task, &CreateUsersToRoomsChartResponseTask::done, this, &UsersToRoomsChartRequestHandler::finalize);
    QThreadPool::globalInstance()->start(task, 0);
}

CreateUsersToRoomsChartResponseTask::CreateUsersToRoomsChartResponseTask(const UsersToRoomsChartRequest &request,
                                                                         const UsersToRoomsChart &chart)
    : m_request(request)
    , m_chart(chart)
{
    setAutoDelete(true);
}

void CreateUsersToRoomsChartResponseTask::run()
{
    ExecutionMonitor::execute([this] {
        // An empty checksum, as the web API sends, never matches.
        const QByteArray &clientChecksum = m_request.slaveChartChecksum();
        const bool current = !clientChecksum.isEmpty() && clientChecksum == m_chart.checksum();
        emit done(new UsersToRoomsChartResponse(m_request.requestId(), current ? UsersToRoomsChart() : m_chart));
    });
}

} // namespace network_message_processor_impl
