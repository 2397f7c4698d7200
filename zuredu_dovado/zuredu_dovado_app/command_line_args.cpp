#include "command_line_args.h"

#include "input_validators.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QPair>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

const QString cloudArgument = QStringLiteral("--cloud");

// '--name', as help texts and messages refer to an option.
QString reference(const QString &name)
{
    return QLatin1Char('\'') + QLatin1String("--") + name + QLatin1Char('\'');
}

// The help and the messages are read on a Linux console: plain lines, and a message as it is, without the quotes
// the debug stream would put around it. The process ends at once: nothing was built yet that would need its
// destructor.
const QLatin1String lineEnd("\n");

[[noreturn]] void failQuoted(const QString &message)
{
    qCritical().noquote() << message;
    std::exit(1);
}

[[noreturn]] void failPlain(const char *message)
{
    qCritical("%s", message);
    std::exit(1);
}

struct Example {
    QString title;
    QList<QPair<QString, QString>> pairs; // option name and value; a flag has the empty value
};

QString examplesText(const QString &program, const QString &defaultStorageDir)
{
    const QString listen = QStringLiteral("listen");
    const QString address = QStringLiteral("127.0.0.1:7777");
    // A fresh server already has "admin" (its first administrator, whose password the change example sets): the
    // new administrator gets a name of its own.
    const QString admin = QStringLiteral("admin");
    const QString newAdmin = QStringLiteral("carol");
    // The account commands work on the database of the storage directory they are given: the examples name it, as
    // one left out would have them make a new database in the folder they are run from.
    const QString storageDir = QStringLiteral("storage-dir");
    const QString serviceStorageDir = QStringLiteral("/var/lib/tesmar-server/storage");
    // A password given on the command line is seen by every user of the machine and kept in the shell's history:
    // the examples read an account password from standard input and name a private key without a password.
    const QString passwordFromInput = QStringLiteral("-");
    const QList<Example> examples = {
        {QStringLiteral("in minimal configuration"), {{listen, address}}},
        {QStringLiteral("set server storage directory"), {{listen, address}, {storageDir, defaultStorageDir}}},
        {QStringLiteral("use regular (not self signed) SSL certificate"),
         {{listen, address},
          {QStringLiteral("ssl-certificate"), QStringLiteral("./cert.pem")},
          {QStringLiteral("ssl-private-key"), QStringLiteral("./key.pem")}}},
        {QStringLiteral("create a new user with administrator rights"),
         {{listen, address},
          {storageDir, serviceStorageDir},
          {QStringLiteral("create-admin"), QString()},
          {QStringLiteral("username"), newAdmin},
          {QStringLiteral("password"), passwordFromInput}}},
        {QStringLiteral("change the password of an existing user"),
         {{listen, address},
          {storageDir, serviceStorageDir},
          {QStringLiteral("change-password"), QString()},
          {QStringLiteral("username"), admin},
          {QStringLiteral("password"), passwordFromInput}}},
        {QStringLiteral("install the server as a systemd service"),
         {{listen, address}, {storageDir, serviceStorageDir}, {QStringLiteral("install-service"), QString()}}},
    };

    QString text;
    for (const Example &example : examples) {
        text += lineEnd + lineEnd + QLatin1String("Example (") + example.title + QLatin1String("):") + lineEnd;
        QString line = QLatin1String("  ") + program;
        for (const auto &[name, value] : example.pairs) {
            line += QLatin1String(" --") + name;
            if (!value.isEmpty())
                line += QLatin1Char(' ') + value;
        }
        text += line;
    }
    return text;
}

// A whole base-10 signed 32-bit number, or failure with the option's "is invalid" message and the rule.
int timeoutValue(const QString &name, const QString &value, int defaultValue, int minimum)
{
    if (value.isEmpty())
        return defaultValue;
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    if (!ok || number < minimum)
        failQuoted(QLatin1String("The ") + reference(name) + QLatin1String(" option is invalid: '") + value
                   + QLatin1String("'. A whole number of seconds from ") + QString::number(minimum)
                   + QLatin1String(" to ") + QString::number(std::numeric_limits<int>::max())
                   + QLatin1String(" is expected."));
    return number;
}

// A HOST:PORT value, or failure with the option's "Invalid" message and the rule.
HostPort hostPortValue(const QCommandLineOption &option, const QString &value)
{
    const HostPort hostPort = HostPort::fromString(value);
    if (hostPort.isNull())
        failQuoted(QLatin1String("Invalid ") + reference(option.names().first()) + QLatin1String(" option. ")
                   + option.valueName()
                   + QLatin1String(" format is expected: an address or host name, a colon and a port number from 0 "
                                   "to 65535, as 127.0.0.1:7777; '")
                   + value + QLatin1String("' is not."));
    return hostPort;
}

// The terminal's settings while a password is typed on it, for the signal handlers below, which put them back.
struct termios terminalBeforePrompt {};

// Ends the program as the signal would, after the terminal shows what is typed again. Async-signal-safe calls
// only.
void restoreTerminalAndEnd(int signalNumber)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforePrompt);
    static const char lineEnd = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &lineEnd, 1);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// The signals that end a program waiting at a prompt: Ctrl+C, Ctrl+\, a closed terminal, kill.
constexpr int kPromptEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// On a terminal: the prompt, and no echo of what is typed until the line is read; the terminal as it was on every
// way out, a signal that ends the program included. Elsewhere (a pipe, a file): nothing.
class PasswordPrompt
{
public:
    explicit PasswordPrompt(const QString &userName)
    {
        if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &terminalBeforePrompt) != 0)
            return;
        m_active = true;
        struct sigaction action = {};
        action.sa_handler = &restoreTerminalAndEnd;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kPromptEndingSignals); ++i)
            ::sigaction(kPromptEndingSignals[i], &action, &m_previous[i]);
        struct termios silent = terminalBeforePrompt;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL; // the Enter still ends the line on the screen
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
        std::fputs(QStringLiteral("Password for %1: ").arg(userName).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }

    ~PasswordPrompt()
    {
        if (!m_active)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforePrompt);
        for (size_t i = 0; i < std::size(kPromptEndingSignals); ++i)
            ::sigaction(kPromptEndingSignals[i], &m_previous[i], nullptr);
    }

    PasswordPrompt(const PasswordPrompt &) = delete;
    PasswordPrompt &operator=(const PasswordPrompt &) = delete;

private:
    bool m_active = false;
    struct sigaction m_previous[std::size(kPromptEndingSignals)] = {};
};

// One line of standard input without its line end ("\n" or "\r\n"); empty at the end of the input. On a terminal
// it is asked for, and not shown as it is typed.
QString passwordFromStandardInput(const QString &userName)
{
    const PasswordPrompt prompt(userName);
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// Whether the arguments ask for the help, in one of the spellings the parser takes.
bool asksForHelp(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-help") || argument == QLatin1String("-h")
            || argument == QLatin1String("-?"))
            return true;
    }
    return false;
}

} // namespace

CommandLineArgs::CommandLineArgs(const QCoreApplication &application)
    : CommandLineArgs(application.arguments())
{
}

CommandLineArgs::CommandLineArgs(const QStringList &programArguments)
{
    QStringList arguments = programArguments;
    m_cloud = arguments.removeAll(cloudArgument) > 0;

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();

    const QString defaultStorageDir = CommandLineArgs::defaultStorageDir();
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Required (except with --uninstall-service and --start-service). Causes the Tesmar Server "
                       "to listen on the interface specified by HOST:PORT, PORT being a number from 0 to 65535."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption storageDirOption(QStringLiteral("storage-dir"),
        QStringLiteral("The directory where Tesmar Server will keep database and attachments. Default: ")
            + defaultStorageDir
            + QStringLiteral(", in the folder the server is started from. The account commands need the directory the "
                             "server uses: without it they make a new database."),
        QStringLiteral("STORAGE_DIR"), defaultStorageDir);
    const QCommandLineOption sslCertificateOption(QStringLiteral("ssl-certificate"),
        QStringLiteral("Pathname to SSL certificate file (PEM encoding)."), QStringLiteral("SSL_CERT_FILE"));
    const QCommandLineOption sslPrivateKeyOption(QStringLiteral("ssl-private-key"),
        QStringLiteral("Pathname to SSL private key file (RSA or EC key, PEM encoding) of the certificate of "
                       "--ssl-certificate."),
        QStringLiteral("SSL_PKEY_FILE"));
    const QCommandLineOption sslPrivateKeyPasswordOption(
        QStringLiteral("ssl-private-key-password"),
        QLatin1String("When using password-protected SSL private key sets the password. See the ")
            + reference(QStringLiteral("ssl-private-key"))
            + QLatin1String(" option. A password given here is seen by every user of the machine and kept in the "
                            "shell's history: prefer a key without a password, readable only by the server's user. "
                            "An installed service keeps it in an environment file only root can read."),
        QStringLiteral("PASSWORD"));
    const QCommandLineOption createAdminOption(QStringLiteral("create-admin"),
        QStringLiteral("Create a new user with administrator rights."));
    const QCommandLineOption changePasswordOption(QStringLiteral("change-password"),
        QStringLiteral("Change the password of an existing user."));
    const QCommandLineOption runAsServiceOption(QStringLiteral("run-as-service"),
        QStringLiteral("Runs Tesmar Server under the systemd service manager."));
    const QCommandLineOption installServiceOption(QStringLiteral("install-service"),
        QStringLiteral("Installs or updates Tesmar Server as a systemd service."));
    const QCommandLineOption uninstallServiceOption(QStringLiteral("uninstall-service"),
        QStringLiteral("Stops and removes the Tesmar Server systemd service if it exists."));
    const QCommandLineOption startServiceOption(QStringLiteral("start-service"),
        QStringLiteral("Starts the Tesmar Server systemd service if it is installed."));
    const QCommandLineOption userNameOption(QStringLiteral("username"),
        QLatin1String("Specifies username for ") + reference(QStringLiteral("create-admin")) + QLatin1String(" or ")
            + reference(QStringLiteral("change-password")) + QLatin1String(" option. ")
            + UserNameInputValidator().requirementsText(),
        QStringLiteral("USER_NAME"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
        QLatin1String("Specifies password for ") + reference(QStringLiteral("create-admin")) + QLatin1String(" or ")
            + reference(QStringLiteral("change-password")) + QLatin1String(" option. ")
            + PasswordInputValidator(1).requirementsText()
            + QLatin1String(" Only printable ASCII characters other than the space are allowed; a weak password is "
                            "taken, as in the clients' password changes, so choose a strong one.")
            + QLatin1String(" Give \"-\" to read the password from standard input (one line), where other users "
                            "of the machine cannot see it."),
        QStringLiteral("USER_PASSWORD"));
    const QCommandLineOption controlServerOption(QStringLiteral("control-server"),
        QStringLiteral("Causes the Tesmar Server to connect to Control Server on HOST:PORT when run in daemon mode."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption controlServerCaFileOption(QStringLiteral("control-server-ca-file"),
        QStringLiteral("A PEM file with the certificate of the Control Server or of the CA that signed it, trusted "
                       "in addition to the system's trust store (for a private or self-signed certificate)."),
        QStringLiteral("PEM_FILE"));
    const QCommandLineOption idleTimeoutOption(QStringLiteral("idle-timeout-in-sec"),
        QStringLiteral("Causes the Tesmar Server to quit if not connections for specified seconds. Default: 0, never."),
        QStringLiteral("IDLE_TIMEOUT"));
    const QCommandLineOption webApiSessionTimeoutOption(QStringLiteral("web-api-session-timeout"),
        QStringLiteral("Specifies the time, in seconds, between web-api client requests before the server will "
                       "invalidate the user session. Default value is 1800."),
        QStringLiteral("T"));
    const QCommandLineOption mobileSessionTimeoutOption(QStringLiteral("mobile-session-timeout"),
        QStringLiteral("Specifies the time, in seconds, between mobile client logins before the server will "
                       "invalidate the user session. Default value is 604800."),
        QStringLiteral("T"));
    // Listed, as every option is that an operator may meet in a service's command line.
    const QCommandLineOption testDataFillerConfigOption(QStringLiteral("test-data-filler-config"),
        QStringLiteral("Specifies the path to the configuration file for filling the database with test data. "
                       "Its accounts have weak passwords: never on a server people rely on."),
        QStringLiteral("TEST_DATA_DIR"));
    const QCommandLineOption webRootDirOption(QStringLiteral("web-root-dir"),
        QStringLiteral("Specifies the path to the directory containing static web resources. Default: the copy "
                       "built into the program."),
        QStringLiteral("WEB_ROOT_DIR"));
    const QCommandLineOption pushTokenServiceOption(
        QStringLiteral("push-token-service"),
        QStringLiteral("The address (https://host[:port]) of the push-token service that gives the server its access "
                       "tokens for Apple and Google push notifications. Default: none, a placeholder address stands in "
                       "and no push notification goes through the service."),
        QStringLiteral("URL"));
    const QCommandLineOption allowCrashSimulationOption(QStringLiteral("allow-crash-simulation"),
        QStringLiteral("Lets administrators' clients make the server crash on purpose, to test crash reports. Never "
                       "use it on a server people rely on."));
    const QCommandLineOption logDirOption(QStringLiteral("log-dir"),
        QStringLiteral("The directory where Tesmar Server will keep logs. Specifying this option enables log "
                       "write to a file. Default: none, the log goes to the console (or the journal) only."),
        QStringLiteral("LOGS_DIR"));

    parser.addOption(listenOption);
    parser.addOption(storageDirOption);
    parser.addOption(sslCertificateOption);
    parser.addOption(sslPrivateKeyOption);
    parser.addOption(sslPrivateKeyPasswordOption);
    parser.addOption(createAdminOption);
    parser.addOption(changePasswordOption);
    parser.addOption(runAsServiceOption);
    parser.addOption(installServiceOption);
    parser.addOption(uninstallServiceOption);
    parser.addOption(startServiceOption);
    parser.addOption(userNameOption);
    parser.addOption(passwordOption);
    if (m_cloud) {
        parser.addOption(controlServerOption);
        parser.addOption(controlServerCaFileOption);
        parser.addOption(idleTimeoutOption);
    } else {
        // Without "--cloud" the cloud options are refused below, saying what they need; the help lists them so.
        const QString cloudOnly = QStringLiteral("With --cloud only. ");
        if (asksForHelp(arguments)) {
            parser.addOption(QCommandLineOption(
                QStringLiteral("cloud"),
                QStringLiteral("Runs the server in cloud mode, under a Control Server; it needs --control-server and "
                               "allows the two options after it.")));
        }
        for (const QCommandLineOption &option : {controlServerOption, controlServerCaFileOption, idleTimeoutOption})
            parser.addOption(QCommandLineOption(option.names(), cloudOnly + option.description(), option.valueName()));
    }
    parser.addOption(webApiSessionTimeoutOption);
    parser.addOption(mobileSessionTimeoutOption);
    parser.addOption(testDataFillerConfigOption);
    parser.addOption(webRootDirOption);
    parser.addOption(logDirOption);
    parser.addOption(pushTokenServiceOption);
    parser.addOption(allowCrashSimulationOption);

    parser.setApplicationDescription(
        lineEnd + QLatin1String("The Tesmar Server is the server-side part of Tesmar Corporate Messenger.")
        + examplesText(arguments.value(0), defaultStorageDir));

    if (arguments.size() < 2)
        parser.showHelp(1);
    parser.process(arguments);
    if (!m_cloud) {
        for (const QCommandLineOption &option : {controlServerOption, controlServerCaFileOption, idleTimeoutOption}) {
            if (parser.isSet(option))
                failQuoted(QLatin1String("The ") + reference(option.names().first())
                           + QLatin1String(" option works only in cloud mode, under a Control Server: add '--cloud' "
                                           "to the command line, or leave the option out."));
        }
    }

    // Service management.
    m_installService = parser.isSet(installServiceOption);
    m_uninstallService = parser.isSet(uninstallServiceOption);
    m_startService = parser.isSet(startServiceOption);
    const int serviceCommands = int(m_installService) + int(m_uninstallService) + int(m_startService);
    m_createAdmin = parser.isSet(createAdminOption);
    m_changePassword = parser.isSet(changePasswordOption);
    const bool runAsService = parser.isSet(runAsServiceOption);
    if (serviceCommands > 1)
        failPlain("Only one of service management options can be used at a time.");
    if (serviceCommands == 1 && runAsService)
        failPlain("The 'run-as-service' option cannot be combined with service management options.");
    if (serviceCommands == 1 && (m_createAdmin || m_changePassword))
        failPlain("Service management options cannot be combined with user management options.");

    // The server options; install needs them too, they become the service's command line.
    const bool serverOptionsNeeded = !m_uninstallService && !m_startService;
    if (serverOptionsNeeded) {
        const QString listenValue = parser.value(listenOption);
        if (listenValue.isEmpty())
            failQuoted(QLatin1String("The ") + reference(listenOption.names().first())
                       + QLatin1String(" option is required."));
        m_listen = hostPortValue(listenOption, listenValue);
        m_storageDir = parser.value(storageDirOption);
        if (m_storageDir.isEmpty())
            failQuoted(QLatin1String("The ") + reference(storageDirOption.names().first())
                       + QLatin1String(" option is required."));
    }

    // TLS certificate files: each needs the other. A password without them is ignored.
    const QString certificatePath = parser.value(sslCertificateOption);
    const QString privateKeyPath = parser.value(sslPrivateKeyOption);
    QString privateKeyPassword = parser.value(sslPrivateKeyPasswordOption);
    if (runAsService && !parser.isSet(sslPrivateKeyPasswordOption)) {
        const QString variable = sslPrivateKeyPasswordVariable();
        privateKeyPassword = qEnvironmentVariable(variable.toLatin1().constData());
        qunsetenv(variable.toLatin1().constData());
    }
    if (!certificatePath.isEmpty() && privateKeyPath.isEmpty())
        failQuoted(QLatin1String("The ") + reference(sslPrivateKeyOption.names().first())
                   + QLatin1String(" option is required to enable SSL encryption."));
    if (certificatePath.isEmpty() && !privateKeyPath.isEmpty())
        failQuoted(QLatin1String("The ") + reference(sslCertificateOption.names().first())
                   + QLatin1String(" option is required to enable SSL encryption."));

    // User management: the values are checked when the command runs.
    m_userName = parser.value(userNameOption);
    m_password = parser.value(passwordOption);
    const QString userNameReference = reference(userNameOption.names().first());
    const QString passwordReference = reference(passwordOption.names().first());
    if (m_createAdmin && m_changePassword)
        failQuoted(QLatin1String("The options ") + reference(createAdminOption.names().first()) + QLatin1String(" and ")
                   + reference(changePasswordOption.names().first()) + QLatin1String(" can't be used simultaneously."));
    // Read only for an account command: a server started with a stray "--password -" must not wait for input.
    if ((m_createAdmin || m_changePassword) && m_password == QLatin1String("-")) {
        m_password = passwordFromStandardInput(m_userName);
        if (m_password.isEmpty())
            failQuoted(QLatin1String("The password line on standard input is empty (or there was no line): give the "
                                     "password as one line, then the end of the line. ")
                       + passwordRule());
    }
    if (m_createAdmin) {
        if (m_userName.isEmpty())
            failQuoted(QLatin1String("The ") + userNameReference
                       + QLatin1String(" option is required to create new user with admin rights."));
        if (m_password.isEmpty())
            failQuoted(QLatin1String("The ") + passwordReference
                       + QLatin1String(" option is required to create new user with admin rights."));
    }
    if (m_changePassword) {
        if (m_userName.isEmpty())
            failQuoted(QLatin1String("The ") + userNameReference
                       + QLatin1String(" option is required to change user password."));
        if (m_password.isEmpty())
            failQuoted(QLatin1String("The ") + passwordReference
                       + QLatin1String(" option is required to update user password."));
    }

    // Cloud mode. An idle timeout of 0 means none; a negative one is no timeout at all.
    if (serverOptionsNeeded && m_cloud) {
        const QString controlServerValue = parser.value(controlServerOption);
        if (controlServerValue.isEmpty())
            failQuoted(QLatin1String("The ") + reference(controlServerOption.names().first())
                       + QLatin1String(" option is required."));
        m_controlServer = hostPortValue(controlServerOption, controlServerValue);
        m_controlServerCaFile = parser.value(controlServerCaFileOption);
        m_idleTimeoutInSec =
            timeoutValue(idleTimeoutOption.names().first(), parser.value(idleTimeoutOption), 0, 0);
    }

    // Session timeouts: a session that expires at once or never began is refused.
    m_webApiSessionTimeout = timeoutValue(webApiSessionTimeoutOption.names().first(),
                                          parser.value(webApiSessionTimeoutOption), 1800, 1);
    m_mobileSessionTimeout = timeoutValue(mobileSessionTimeoutOption.names().first(),
                                          parser.value(mobileSessionTimeoutOption), 604800, 1);

    m_testDataFillerConfig = parser.value(testDataFillerConfigOption);
    m_webRootDir = parser.value(webRootDirOption);
    m_allowCrashSimulation = parser.isSet(allowCrashSimulationOption);
    if (parser.isSet(pushTokenServiceOption)) {
        m_pushTokenService = QUrl(parser.value(pushTokenServiceOption), QUrl::StrictMode);
        if (!m_pushTokenService.isValid() || m_pushTokenService.scheme() != QLatin1String("https")
            || m_pushTokenService.host().isEmpty())
            failQuoted(QLatin1String("Invalid ") + reference(pushTokenServiceOption.names().first())
                       + QLatin1String(" option. An https address is expected."));
    }
    m_logDir = parser.value(logDirOption);

    if (!certificatePath.isEmpty())
        m_sslCertificateFileOptions = SslCertificateFileOptions(certificatePath, privateKeyPath, privateKeyPassword);
}
