/*
 * Installs, starts and removes the program as a systemd service, and runs the application when
 * systemd has started it. Installing turns the current command line into one fit for a unit file:
 * paths become absolute, one-off options are dropped and the private key password is set apart. At
 * run time a SIGTERM travels from the signal handler through a pipe to a control thread, which
 * queues a quit on the application's thread. One mutex orders the status reports; another guards
 * the application pointer together with the flag for a stop that came too early.
 */
#include "windows_service.h"

#include "command_line_args.h"
#include "systemd_notifier.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QVariant>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// serviceCommandLine writes this flag into the unit's command line and hasRunAsServiceArgument
// looks for it, so both sides must use the same spelling.
const QString runAsServiceArgument = QStringLiteral("--run-as-service");

// These flags choose what the program does in this one run and are not settings. The run flag is
// filtered as well because serviceCommandLine puts it in front itself; copying it would double it.
bool isServiceFlag(const QString &argument)
{
    return argument == QLatin1String("--install-service") || argument == QLatin1String("--start-service")
           || argument == QLatin1String("--uninstall-service") || argument == runAsServiceArgument;
}

// The spellings of the private key password option that the parser accepts: both dash forms, with the
// value as the next argument or after '='.
bool isPasswordOption(const QString &argument)
{
    return argument == QLatin1String("--ssl-private-key-password")
           || argument == QLatin1String("-ssl-private-key-password");
}

// The prefixes end in '=', so the bare option falls through to isPasswordOption. What follows the
// first '=' is taken whole: "--ssl-private-key-password=a=b" yields "a=b", and nothing after the
// '=' yields an empty password that still counts as given. The value is left untouched when there
// is no match.
bool isPasswordAssignment(const QString &argument, QString *value)
{
    for (const QLatin1String prefix :
         {QLatin1String("--ssl-private-key-password="), QLatin1String("-ssl-private-key-password=")}) {
        if (argument.startsWith(prefix)) {
            *value = argument.mid(prefix.size());
            return true;
        }
    }
    return false;
}

// The account commands run once, from a console; a service runs them at every start and its unit would hold the
// account password in the clear, so they stay off the service's command line. Flags, then options with a value.
bool isAccountCommandFlag(const QString &argument)
{
    for (const QLatin1String name : {QLatin1String("create-admin"), QLatin1String("change-password")}) {
        if (argument == QLatin1String("--") + name || argument == QLatin1String("-") + name)
            return true;
    }
    return false;
}

// 0: not an account option; 1: the option with its value after '='; 2: the option, its value is the next argument.
int accountOptionArguments(const QString &argument)
{
    // A name has to match in full or be followed by '=': "-password" returns 2, "--username=x"
    // returns 1, and "--username-x" returns 0.
    for (const QLatin1String name : {QLatin1String("username"), QLatin1String("password")}) {
        for (const QString &spelling : {QLatin1String("--") + name, QLatin1String("-") + name}) {
            if (argument == spelling)
                return 2;
            if (argument.startsWith(spelling + QLatin1Char('=')))
                return 1;
        }
    }
    return 0;
}

// The options whose value is a path of a file or a directory.
const QLatin1String pathOptionNames[] = {
    QLatin1String("storage-dir"),    QLatin1String("ssl-certificate"),         QLatin1String("ssl-private-key"),
    QLatin1String("web-root-dir"),   QLatin1String("test-data-filler-config"), QLatin1String("log-dir"),
    QLatin1String("control-server-ca-file"),
};

// A path option as the argument spells it: its name, and the text before its value when the value follows '='.
struct PathOption {
    // The bare name without dashes, which lets serviceCommandLine recognise "storage-dir" in
    // either spelling.
    QString name;
    bool assigned = false;
    QString prefix; // "--name=" or "-name="
};

// Whole names are compared, so "--ssl-private-key-password" is not mistaken for "ssl-private-key":
// after that name comes '-', neither the end nor '='. The option is filled in just on a match.
bool pathOption(const QString &argument, PathOption *option)
{
    for (const QLatin1String name : pathOptionNames) {
        for (const QString &spelling : {QLatin1String("--") + name, QLatin1String("-") + name}) {
            if (argument == spelling) {
                *option = PathOption{name, false, QString()};
                return true;
            }
            if (argument.startsWith(spelling + QLatin1Char('='))) {
                *option = PathOption{name, true, spelling + QLatin1Char('=')};
                return true;
            }
        }
    }
    return false;
}

// An empty value stays empty: the parser refuses it with its own message when the service starts.
QString absolutePath(const QString &baseDirectory, const QString &path)
{
    // An absolute path ignores the base directory and is merely cleaned. A relative one is
    // anchored to it: "../data" with base "/srv/app" becomes "/srv/data".
    return path.isEmpty() ? path : QDir::cleanPath(QDir(baseDirectory).absoluteFilePath(path));
}

// Callers may pass null when they don't want the text.
void setError(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
}

} // namespace

// Write end of the pipe while run() is active, otherwise -1. It is static because a signal handler
// is a plain function with no object to work on, and atomic because the handler may interrupt any
// thread.
std::atomic<int> WindowsService::s_signalPipe{-1};

// Arguments are quoted one by one before joining, so a space inside a path is not taken for the
// space between two arguments.
QString WindowsService::ServiceCommandLine::toExecStart() const
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString &argument : arguments)
        quoted << ServiceControlSystemd::quoteArgument(argument);
    return quoted.join(QLatin1Char(' '));
}

// Built on the first call; C++ makes that initialization thread-safe.
WindowsService &WindowsService::instance()
{
    static WindowsService service;
    return service;
}

// Works on the raw argv, so it can be asked before a QCoreApplication exists. Index 0, the program
// name, is skipped.
bool WindowsService::hasRunAsServiceArgument(int argc, char **argv) const
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == runAsServiceArgument)
            return true;
    }
    return false;
}

// Both values are read by waitForState. A timeout of 0 makes it give up before its first query.
void WindowsService::setWaitTimes(int timeoutMs, int pollIntervalMs)
{
    m_waitTimeoutMs = timeoutMs;
    m_pollIntervalMs = pollIntervalMs;
}

// Needs an existing QCoreApplication for the program path and the arguments. The current directory
// becomes the base for relative paths, because the service will not be started from the
// installer's directory.
WindowsService::ServiceCommandLine WindowsService::serviceCommandLine()
{
    return serviceCommandLine(QCoreApplication::applicationFilePath(), QCoreApplication::arguments(),
                              QDir::currentPath());
}

// Sorts each argument into one of three fates: dropped, set apart as the password, or kept with
// its paths made absolute. With base "/srv", the arguments "--install-service --log-dir logs"
// become the program path, "--run-as-service", "--log-dir /srv/logs" and an explicit
// "--storage-dir", with "/srv" as working directory. An empty base directory leaves paths as they
// are and adds neither the storage directory nor a working directory.
WindowsService::ServiceCommandLine WindowsService::serviceCommandLine(const QString &programPath,
                                                                      const QStringList &arguments,
                                                                      const QString &baseDirectory)
{
    ServiceCommandLine commandLine;
    commandLine.arguments << programPath << runAsServiceArgument;
    bool storageDirGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (isServiceFlag(argument) || isAccountCommandFlag(argument))
            continue;
        if (const int taken = accountOptionArguments(argument)) {
            // "--cloud" never reaches the parser, so it is no value; it stays on the service's command line.
            qsizetype next = i + 1;
            if (taken == 2) {
                // In "--password --cloud x", "--cloud" is kept, and i then stands on "x", which
                // the loop's own increment steps over. Without this step the account password
                // would stay behind as a stray argument.
                while (next < arguments.size() && arguments.at(next) == QLatin1String("--cloud")) {
                    commandLine.arguments << arguments.at(next);
                    ++next;
                }
                i = next;
            }
            continue;
        }
        // Neither spelling of the password reaches commandLine.arguments; it leaves through its
        // own field. If the option is given more than once, the last value wins.
        QString value;
        if (isPasswordAssignment(argument, &value)) {
            commandLine.hasPrivateKeyPassword = true;
            commandLine.privateKeyPassword = value;
            continue;
        }
        if (isPasswordOption(argument)) {
            // "--cloud" never reaches the parser, so it is no value; it stays on the service's command line.
            qsizetype next = i + 1;
            while (next < arguments.size() && arguments.at(next) == QLatin1String("--cloud")) {
                commandLine.arguments << arguments.at(next);
                ++next;
            }
            // With no argument left there is no password to take, and the fields keep what an
            // earlier option set.
            if (next < arguments.size()) {
                commandLine.hasPrivateKeyPassword = true;
                commandLine.privateKeyPassword = arguments.at(next);
            }
            i = next;
            continue;
        }
        PathOption option;
        if (!baseDirectory.isEmpty() && pathOption(argument, &option)) {
            // Noted for both spellings, so that the default added after the loop does not compete
            // with the user's choice.
            storageDirGiven = storageDirGiven || option.name == QLatin1String("storage-dir");
            if (option.assigned) {
                commandLine.arguments
                    << option.prefix + absolutePath(baseDirectory, argument.mid(option.prefix.size()));
                continue;
            }
            commandLine.arguments << argument;
            // "--cloud" never reaches the parser, so it is no value; it stays on the service's command line.
            qsizetype next = i + 1;
            while (next < arguments.size() && arguments.at(next) == QLatin1String("--cloud")) {
                commandLine.arguments << arguments.at(next);
                ++next;
            }
            // A path option at the very end is kept without a value; none is made up for it.
            if (next < arguments.size())
                commandLine.arguments << absolutePath(baseDirectory, arguments.at(next));
            i = next;
            continue;
        }
        commandLine.arguments << argument;
    }
    if (!baseDirectory.isEmpty()) {
        // The default is written out in absolute form, which ties the service to the directory
        // that applied at installation, wherever it is later started from.
        if (!storageDirGiven) {
            commandLine.arguments << QStringLiteral("--storage-dir")
                                  << absolutePath(baseDirectory, CommandLineArgs::defaultStorageDir());
        }
        commandLine.workingDirectory = QDir::cleanPath(QDir(baseDirectory).absolutePath());
    }
    return commandLine;
}

// Runs in a fixed order: environment file, unit file, reload, enable. An install without a
// password removes the environment file of an earlier one, so no outdated password lingers. The
// two systemctl steps call undoInstall when they fail and append its report to the error.
bool WindowsService::install(QString *errorText)
{
    const ServiceControlSystemd control(serviceName());
    const ServiceCommandLine commandLine = serviceCommandLine();
    // The snapshot has to be taken before the first write, because undoInstall puts back exactly
    // this state.
    const ServiceControlSystemd::InstalledFiles before = control.installedFiles();
    QString error;
    // The password goes to a file only root can read, never onto a command line that every user can see.
    const bool environmentWritten =
        commandLine.hasPrivateKeyPassword
            ? control.writeEnvironmentFile(CommandLineArgs::sslPrivateKeyPasswordVariable(),
                                           commandLine.privateKeyPassword, &error)
            : control.removeEnvironmentFile(&error);
    if (!environmentWritten) {
        setError(errorText, QLatin1String("Failed to write systemd service environment file. ") + error);
        return false;
    }
    const QString unit = control.unitText(displayName(), commandLine.toExecStart(), commandLine.hasPrivateKeyPassword,
                                          commandLine.workingDirectory);
    if (!control.writeUnitFile(unit, &error)) {
        setError(errorText, QLatin1String("Failed to write systemd unit file. ") + error);
        return false;
    }
    // systemd keeps unit files in memory and sees a new or changed one after a reload. If the
    // reload itself fails, the new unit has not been taken in, hence false for undoInstall.
    if (!control.systemctl({QStringLiteral("daemon-reload")}, &error)) {
        setError(errorText, QLatin1String("Failed to reload systemd manager configuration. ") + error + QLatin1Char(' ')
                                + undoInstall(control, before, false));
        return false;
    }
    // Enabling arranges the start at boot but does not start the service now; that is what start()
    // is for. The new unit is loaded by this point, so undoing needs another reload.
    if (!control.systemctl({QStringLiteral("enable"), control.unitName()}, &error)) {
        setError(errorText, QLatin1String("Failed to enable systemd service. ") + error + QLatin1Char(' ')
                                + undoInstall(control, before, true));
        return false;
    }
    return true;
}

// Returns text for the user rather than a status, since the install has failed either way. If the
// files cannot be restored, it stops there and names the unit file to remove by hand.
QString WindowsService::undoInstall(const ServiceControlSystemd &control,
                                    const ServiceControlSystemd::InstalledFiles &before, bool reloaded)
{
    QString error;
    if (!control.restoreInstalledFiles(before, &error)) {
        return QStringLiteral("The unit file \"%1\" written by this install could not be undone (%2): remove it, "
                              "or install again once systemd runs.")
            .arg(control.unitFilePath(), error);
    }
    // systemd has read the new unit: it reads the old state back, as well as it can.
    if (reloaded)
        control.systemctl({QStringLiteral("daemon-reload")}, nullptr);
    // Both sentences keep their %1 until the return below fills in the unit path.
    const QString undone = before.unitExisted
                               ? QStringLiteral("The unit file \"%1\" of the earlier install is put back.")
                               : QStringLiteral("The unit file \"%1\" written by this install is removed again.");
    return undone.arg(control.unitFilePath())
           + QStringLiteral(" Installing needs systemd running as the system's service manager (process 1) and "
                            "the rights of root.");
}

bool WindowsService::start(QString *errorText)
{
    const ServiceControlSystemd control(serviceName());
    if (!control.unitFileExists()) {
        setError(errorText, QStringLiteral("Failed to open systemd service for startup. Unit file \"%1\" does not exist.")
                                .arg(control.unitFilePath()));
        return false;
    }
    // Here a failed query is no error: it falls through to the start command, which then reports
    // the real problem.
    ServiceControlSystemd::ActiveState state;
    if (control.activeState(&state, nullptr) && state == QLatin1String("active"))
        return true;
    QString error;
    // With --no-block, systemctl returns as soon as the job is queued. The waiting is left to
    // waitForState, so that the configured timeout applies instead of systemd's own.
    if (!control.systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), control.unitName()}, &error)) {
        setError(errorText, QLatin1String("Failed to start systemd service. ") + error);
        return false;
    }
    return waitForState(control, {QStringLiteral("active")}, m_waitTimeoutMs, errorText);
}

// Stops, disables, deletes and reloads, in that order. The service is disabled while its unit file
// still exists, and the final reload makes systemd forget the deleted unit. A step that fails ends
// the sequence, so the files stay in place if the service does not stop.
bool WindowsService::uninstall(QString *errorText)
{
    const ServiceControlSystemd control(serviceName());
    if (!control.unitFileExists())
        return true; // nothing to remove
    if (!stopAndWait(control, errorText))
        return false;
    QString error;
    if (!control.systemctl({QStringLiteral("disable"), control.unitName()}, &error)) {
        setError(errorText, QLatin1String("Failed to disable systemd service. ") + error);
        return false;
    }
    if (!control.removeFiles(&error)) {
        setError(errorText, QLatin1String("Failed to delete systemd service. ") + error);
        return false;
    }
    if (!control.systemctl({QStringLiteral("daemon-reload")}, &error)) {
        setError(errorText, QLatin1String("Failed to reload systemd manager configuration. ") + error);
        return false;
    }
    return true;
}

bool WindowsService::stopAndWait(const ServiceControlSystemd &control, QString *errorText)
{
    // A failed service has no running process, so it counts as stopped just like an inactive one.
    // In-between states such as "deactivating" do not, and go through the stop command and the
    // wait.
    const QStringList stoppedStates = {QStringLiteral("inactive"), QStringLiteral("failed")};
    ServiceControlSystemd::ActiveState state;
    QString error;
    if (!control.activeState(&state, &error)) {
        setError(errorText, QLatin1String("Failed to query systemd service status. ") + error);
        return false;
    }
    if (stoppedStates.contains(state))
        return true;
    if (!control.systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), control.unitName()}, &error)) {
        setError(errorText, QLatin1String("Failed to stop systemd service. ") + error);
        return false;
    }
    return waitForState(control, stoppedStates, m_waitTimeoutMs, errorText);
}

bool WindowsService::waitForState(const ServiceControlSystemd &control, const QStringList &states, int timeoutMs,
                                  QString *errorText)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        // The time is checked before the query. With a timeout of 1000 ms and an interval of 300
        // ms, queries run at about 0, 300, 600 and 900 ms, and the pass at 1200 ms gives up. A
        // failing query ends the wait at once.
        if (elapsed.elapsed() >= timeoutMs) {
            setError(errorText, QStringLiteral("Timed out waiting for systemd service state change."));
            return false;
        }
        ServiceControlSystemd::ActiveState state;
        QString error;
        if (!control.activeState(&state, &error)) {
            setError(errorText, QLatin1String("Failed to query systemd service status. ") + error);
            return false;
        }
        if (states.contains(state))
            return true;
        QThread::msleep(m_pollIntervalMs);
    }
}

// Runs in the middle of whatever code the signal interrupts, so it may use just async-signal-safe
// calls: no locks, no logging, no Qt. write() is such a call, and errno is restored because the
// interrupted code may be about to read it.
void WindowsService::onTerminateSignal(int)
{
    const int savedErrno = errno;
    const int fd = s_signalPipe.load();
    if (fd >= 0) {
        const char stop = 'T';
        [[maybe_unused]] const ssize_t written = ::write(fd, &stop, 1);
    }
    errno = savedErrno;
}

// Blocks until the service has ended and returns its exit code. The application runs on the
// calling thread, since Qt expects its event loop there; the extra thread does nothing but wait
// for stop requests.
int WindowsService::run(int argc, char **argv, const ApplicationFactory &factory)
{
    m_serviceName = serviceName();
    // A stop request from here on is kept for the application, even one that comes before it is built.
    m_state = State::StartPending;
    m_checkPoint = 0;
    m_argc = argc;
    m_argv = argv;
    m_exitCode = 0;
    {
        std::lock_guard lock(m_applicationMutex);
        m_application = nullptr;
        m_stopRequested = false;
    }

    // Checked before the pipe, the handler and the thread exist, so returning here leaves nothing
    // to undo.
    if (!SystemdNotifier::isAvailable()) {
        qCritical().noquote() << "Failed to start systemd service dispatcher. The NOTIFY_SOCKET environment "
                                 "variable is not set: the program was not started by the systemd service manager.";
        return 1;
    }
    // O_CLOEXEC keeps both pipe ends out of programs that the application may launch.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        qCritical().noquote() << "Failed to start systemd service dispatcher." << std::strerror(errno);
        return 1;
    }

    // SIGTERM is the service manager's stop request. The handler only writes a byte; the control thread,
    // standing in for the dispatcher's thread, reports and hands the stop to the application's thread.
    s_signalPipe.store(pipeFds[1]);
    // The handler is installed after the pipe is stored, so it finds a valid descriptor. The
    // earlier action is saved and put back once serviceMain returns.
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = &WindowsService::onTerminateSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR in application
    // code.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previous);
    // A 'T' byte leads to controlHandler; 'Q', a closed pipe or a read error ends the thread. A
    // signal that arrives before the thread runs is not lost, because its byte waits in the pipe.
    std::thread controlThread([this, readFd = pipeFds[0]] {
        for (;;) {
            char byte = 0;
            const ssize_t count = ::read(readFd, &byte, 1);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0 || byte == 'Q')
                return;
            controlHandler();
        }
    });

    serviceMain(factory);

    ::sigaction(SIGTERM, &previous, nullptr);
    s_signalPipe.store(-1);
    // The quit byte queues behind a pending 'T', which is handled first; by then the state is
    // Stopped and controlHandler returns without acting.
    const char quit = 'Q';
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &quit, 1);
    // The thread must be gone before its descriptor is closed, or it could read from a number that
    // has been reused for something else.
    controlThread.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return m_exitCode;
}

void WindowsService::serviceMain(const ApplicationFactory &factory)
{
    reportStatus(State::StartPending, 0);
    int startupExitCode = 0;
    std::unique_ptr<QCoreApplication> application = factory(m_argc, m_argv, &startupExitCode);
    // Both no application and a non-zero code mean a failed start. A null application with code 0
    // still ends with 1, so a failed start is not reported as success.
    if (!application || startupExitCode != 0) {
        m_exitCode = startupExitCode != 0 ? startupExitCode : 1;
    } else {
        {
            // Setting the pointer and checking the flag under one lock closes the gap between
            // them: a stop request either finds the pointer or leaves the flag to be seen here.
            // The quit is queued because quit() has no effect before exec() runs.
            std::lock_guard lock(m_applicationMutex);
            m_application = application.get();
            // A stop that came while the application was being built ends the loop as soon as it runs.
            if (m_stopRequested)
                QMetaObject::invokeMethod(m_application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        }
        reportStatus(State::Running, 0);
        m_exitCode = QCoreApplication::exec();
        // Has to be set before reset() below destroys the application, so that the code is
        // available during its shut-down.
        application->setProperty(kLoopExitCodeProperty, m_exitCode);
    }
    {
        // Cleared under the lock before the object is destroyed, so controlHandler cannot queue a
        // call on an application that is going away.
        std::lock_guard lock(m_applicationMutex);
        m_application = nullptr;
    }
    // The application's shut-down completes before the manager hears that the service has stopped.
    application.reset();
    reportStatus(State::Stopped, m_exitCode);
}

// Runs on the control thread, not in the signal handler, and may therefore lock and call Qt. A
// request that comes after the end is ignored, which keeps Stopped as the last reported state.
void WindowsService::controlHandler()
{
    {
        std::lock_guard lock(m_statusMutex);
        if (m_state == State::Stopped)
            return;
    }
    // reportStatus locks m_statusMutex itself, which is why the check above releases it first.
    reportStatus(State::StopPending, 0);
    // Held across the call: serviceMain needs this lock to clear the pointer, so the application
    // cannot be destroyed between the test and the queued quit.
    std::lock_guard lock(m_applicationMutex);
    if (m_application)
        QMetaObject::invokeMethod(m_application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    else
        m_stopRequested = true;
}

bool WindowsService::reportStatus(State state, int exitCode)
{
    // The lock also covers the notification below, so messages from the two threads leave in the
    // same order as the state changes.
    std::lock_guard lock(m_statusMutex);
    m_state = state;
    // Counts progress within pending states and returns to 0 once a state is settled. A normal run
    // goes 1 (starting), 0 (running), 1 (stopping), 0 (stopped).
    m_checkPoint = (state == State::Running || state == State::Stopped) ? 0 : m_checkPoint + 1;
    // systemd expects newline-separated NAME=value pairs; READY=1 reports the end of the start-up
    // and STOPPING=1 the beginning of the shut-down.
    QByteArray assignments;
    switch (state) {
    case State::StartPending:
        assignments = "STATUS=Starting";
        break;
    case State::Running:
        assignments = "READY=1\nSTATUS=Running";
        break;
    case State::StopPending:
        assignments = "STOPPING=1\nSTATUS=Stopping";
        break;
    case State::Stopped:
        // STOPPING=1 is sent here too, because a failed start or an application that quits by
        // itself gets here without passing through StopPending.
        assignments = "STOPPING=1\nSTATUS=Stopped\nEXIT_STATUS=" + QByteArray::number(exitCode);
        break;
    }
    return SystemdNotifier::notify(assignments);
}
