#include "room/users_to_rooms_chart_handler.h"

#include "tsan_annotations.h"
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
    SmartRunnable::start(QThreadPool::globalInstance(), task);
}

CreateUsersToRoomsChartResponseTask::CreateUsersToRoomsChartResponseTask(const UsersToRoomsChartRequest &request,
                                                                         const UsersToRoomsChart &chart)
    : m_request(request)
    , m_chart(chart)
{
    setAutoDelete(true);
}

void CreateUsersToRoomsChartResponseTask::execute()
{
    // An empty checksum, as the web API sends, never matches.
    const QByteArray &clientChecksum = m_request.slaveChartChecksum();
    const bool current = !clientChecksum.isEmpty() && clientChecksum == m_chart.checksum();
    auto *response = new UsersToRoomsChartResponse(m_request.requestId(), current ? UsersToRoomsChart() : m_chart);
    TsanAnnotations::release(response); // made here, read on the main thread and the socket worker's
    emit done(response);
}

} // namespace network_message_processor_impl
