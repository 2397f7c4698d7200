#pragma once

#include "service_control_systemd.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QCoreApplication;

// The server as the system service "ZureduDovado", kept by systemd: installing or updating the unit,
// starting it, stopping and removing it, and the run under the service manager ("--run-as-service"), which
// reports readiness and stopping on the notification socket and turns SIGTERM into the end of the event loop.
class WindowsService
{
public:
    // Builds the application object of a service run; a start-up that failed leaves its exit code (not 0)
    // in *startupExitCode, and the event loop is then not entered.
    using ApplicationFactory =
        std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv, int *startupExitCode)>;

    // The service's command line: the arguments of ExecStart and the private key password, which goes into
    // the service's environment instead, and the working directory of the service.
    struct ServiceCommandLine {
        QStringList arguments;
        bool hasPrivateKeyPassword = false;
        QString privateKeyPassword;
        // Empty when the paths were left as given.
        QString workingDirectory;
        // The ExecStart value.
        QString toExecStart() const;
    };

    static WindowsService &instance();

    // The property that holds the code the application's event loop ended with, set on the application before it
    // is destroyed, so that its shut-down can tell a clean stop from a failure.
    static constexpr const char *kLoopExitCodeProperty = "loopExitCode";

    bool hasRunAsServiceArgument(int argc, char **argv) const;

    // Runs the application under the service manager until it has stopped; returns the service's exit code,
    // or 1 when the process was not started by the service manager.
    int run(int argc, char **argv, const ApplicationFactory &factory);

    bool install(QString *errorText);
    bool start(QString *errorText);
    bool uninstall(QString *errorText);

    // The service's command line for this process: its program and every argument except the four service
    // flags, with "--run-as-service" added. The service manager starts the service in another directory than the
    // console that installs it, so the paths of the options are made absolute against the current directory, the
    // default storage directory is named explicitly, and the current directory becomes the service's working
    // directory.
    static ServiceCommandLine serviceCommandLine();
    // baseDirectory: the directory that relative paths are taken from; empty leaves the paths as given.
    static ServiceCommandLine serviceCommandLine(const QString &programPath, const QStringList &arguments,
                                                 const QString &baseDirectory = QString());

    // For tests: how long start and uninstall wait for the service to reach its state, and how often they ask.
    void setWaitTimes(int timeoutMs, int pollIntervalMs);

    static QString serviceName() { return QStringLiteral("ZureduDovado"); }
    static QString displayName() { return QStringLiteral("Tesmar Server"); }

private:
    enum class State { StartPending, Running, StopPending, Stopped };

    WindowsService() = default;

    void serviceMain(const ApplicationFactory &factory);
    void controlHandler();
    bool reportStatus(State state, int exitCode);
    bool stopAndWait(const ServiceControlSystemd &control, QString *errorText);
    // Puts the unit directory back as it was before a failed install (reloaded: systemd has read the new unit);
    // the sentence that says what was done.
    static QString undoInstall(const ServiceControlSystemd &control, const ServiceControlSystemd::InstalledFiles &before,
                               bool reloaded);
    bool waitForState(const ServiceControlSystemd &control, const QStringList &states, int timeoutMs,
                      QString *errorText);

    static void onTerminateSignal(int);

    QString m_serviceName;
    State m_state = State::Stopped;
    int m_checkPoint = 0;
    std::mutex m_statusMutex; // each fill of the status and its report happen together

    int m_argc = 0;
    char **m_argv = nullptr;
    int m_exitCode = 0;

    std::mutex m_applicationMutex;
    QCoreApplication *m_application = nullptr; // guarded by m_applicationMutex
    bool m_stopRequested = false;              // guarded by m_applicationMutex

    int m_waitTimeoutMs = 30000;
    int m_pollIntervalMs = 250;

    static std::atomic<int> s_signalPipe;
};
