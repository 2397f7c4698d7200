// Entry point of the Tesmar Server: runs the application object under the execution monitor, on the console or
// under the service manager ("--run-as-service").
#include "core_crash_reporter.h"
#include "execution_monitor.h"
#include "server_event_dispatcher.h"
#include "storage_access.h"
#include "windows_service.h"
#include "zarudo_redazo_rev.h"

#include <QVariant>

#include <memory>

int main(int argc, char *argv[])
{
    // Before anything is written: the storage, the logs and the crash reports are the server's account's alone.
    StorageAccess::ownerOnlyFromNowOn();
    chooseServerEventDispatcher();
    ExecutionMonitor::setCrashHandler(&CoreCrashReporter::onCrashReport);
    int exitCode = 0;
    const int monitorResult = ExecutionMonitor::execute([&argc, argv, &exitCode] {
        WindowsService &service = WindowsService::instance();
        if (service.hasRunAsServiceArgument(argc, argv)) {
            exitCode = service.run(argc, argv, [](int &serviceArgc, char **serviceArgv, int *startupExitCode) {
                auto application = std::make_unique<ZarudoRedazoRev>(serviceArgc, serviceArgv);
                *startupExitCode = application->exitCode();
                return std::unique_ptr<QCoreApplication>(std::move(application));
            });
            return;
        }
        // The loop is entered whatever the start-up did: a failed start-up or a service command has scheduled
        // its end with the result.
        ZarudoRedazoRev application(argc, argv);
        exitCode = QCoreApplication::exec();
        application.setProperty(WindowsService::kLoopExitCodeProperty, exitCode);
    });
    // An exception that ended the run has been logged by the monitor; the process then ends with 1, not 0.
    return monitorResult != 0 ? monitorResult : exitCode;
}
