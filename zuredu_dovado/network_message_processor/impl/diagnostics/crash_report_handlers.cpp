/*
 * Crashes the server on request, and returns or deletes the crash reports it has written. The
 * simulation overrides startAndDeleteLater and must call finalize itself, while the two report
 * handlers just return their response from handle. Both of these work through the single
 * application logger instance. The switch for simulation is kept here for the whole process, but
 * the simulating handler does not ask it: that has to happen before the handler starts.
 */
#include "diagnostics/crash_report_handlers.h"

#include "application_logger_impl.h"
#include "execution_monitor.h"
#include "server_crash_reports_response.h"

#include <QDebug>
#include <QFile>

#include <atomic>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

std::atomic<bool> s_isCrashSimulationAllowed = false;

ApplicationLogger *applicationLogger()
{
    return application_logger_impl::ApplicationLoggerImpl::instance();
}

} // namespace

SimulateServerCrashRequestHandler::SimulateServerCrashRequestHandler(const RequestType &request)
    : m_request(request)
{
}

void SimulateServerCrashRequestHandler::setCrashSimulationAllowed(bool isAllowed)
{
    s_isCrashSimulationAllowed = isAllowed;
}

bool SimulateServerCrashRequestHandler::isCrashSimulationAllowed()
{
    return s_isCrashSimulationAllowed;
}

void SimulateServerCrashRequestHandler::startAndDeleteLater()
{
    switch (m_request.crashThreadType()) {
    case RequestType::CurrentThread:
        // Logged before the crash, because a crash of this thread leaves no later chance to record
        // who asked for it.
        qWarning().nospace() << "Simulating a crash of the main thread for userId=" << m_userId;
        ExecutionMonitor::simulateCrashInCurrentThread();
        break;
    case RequestType::WorkerThread:
        qWarning().nospace() << "Simulating a crash of a worker thread for userId=" << m_userId;
        // The crash strikes another thread, so this one may still get as far as the answer below.
        ExecutionMonitor::simulateCrashInWorkerThread();
        break;
    default:
        break;
    }
    finalize(new SimulateServerCrashResponse(m_request.requestId(), ResponseError()));
}

ServerCrashReportsRequestHandler::ServerCrashReportsRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *ServerCrashReportsRequestHandler::handle()
{
    QStringList reports;
    const QList<QFileInfo> files = applicationLogger()->crashReportFileNames();
    // The logger lists the oldest first, hence the walk from the back. The limit counts reports
    // read, not files tried: with files a, b, c, a limit of 2 and c unreadable, the result is b,
    // then a. A limit of zero or less gives an empty list.
    for (auto it = files.crbegin(); it != files.crend() && reports.size() < m_request.limit(); ++it) {
        QFile file(it->filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        reports.append(QStringLiteral("File: ") + it->filePath() + QStringLiteral("\r\n\r\n")
                       + QString::fromUtf8(file.readAll()));
    }
    return new ServerCrashReportsResponse(m_request.requestId(), reports);
}

DeleteServerCrashReportsRequestHandler::DeleteServerCrashReportsRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *DeleteServerCrashReportsRequestHandler::handle()
{
    applicationLogger()->deleteCrashReports();
    return new DeleteServerCrashReportsResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
