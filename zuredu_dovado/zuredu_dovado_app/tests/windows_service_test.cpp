// The service layer against a temporary unit directory and a recording stand-in for systemctl, and the run
// under the service manager against a notification socket of the test's own.
#include "database_lock.h"
#include "notify_socket.h"
#include "process_helpers.h"
#include "service_control_systemd.h"
#include "test_timing.h"
#include "windows_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// A file that can't be opened gives the same empty text as an empty one, so tests that care
// whether a file is there ask QFileInfo::exists() instead.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The service manager's side: a unit directory, systemctl's stand-in with its call log and state.
class ServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESMAR_TEST_DATA_DIR "/fake_systemctl.sh"), systemctlPath()));
        ASSERT_TRUE(QFile::setPermissions(systemctlPath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The variables go into the test process itself because some tests call
        // WindowsService::instance() directly, without a server process in between; runServer()
        // hands the same values to its child through environment().
        for (const auto &[name, value] : variables())
            qputenv(name.toLatin1().constData(), value.toUtf8());
        // The stand-in answers at once; the ceiling matters only when a state never comes.
        WindowsService::instance().setWaitTimes(waitCeilingMs(1000), 20);
    }

    // Environment variables and the WindowsService instance outlive the fixture object. What a
    // test changed is undone here rather than at the end of the test, since a failed ASSERT leaves
    // the test body early. The two FAKE_ variables are set only by single tests and are not in
    // variables().
    void TearDown() override
    {
        for (const auto &[name, value] : variables())
            qunsetenv(name.toLatin1().constData());
        qunsetenv("FAKE_SYSTEMCTL_START");
        qunsetenv("FAKE_SYSTEMCTL_FAIL");
        WindowsService::instance().setWaitTimes(30000, 250);
    }

    // The single list behind SetUp(), TearDown() and environment(): a variable added here is set,
    // passed on and cleared in step. The log and the state lie in m_dir, so each test begins with
    // no recorded calls and no state. The units directory is only named, not created, so the code
    // that writes the first unit has to make it.
    QList<QPair<QString, QString>> variables() const
    {
        return {{QStringLiteral("TESMAR_SYSTEMD_UNIT_DIR"), unitDir()},
                {QStringLiteral("TESMAR_SYSTEMCTL"), systemctlPath()},
                {QStringLiteral("FAKE_SYSTEMCTL_LOG"), m_dir.filePath(QStringLiteral("systemctl.log"))},
                {QStringLiteral("FAKE_SYSTEMCTL_STATE"), m_dir.filePath(QStringLiteral("state"))}};
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = serverEnvironment();
        for (const auto &[name, value] : variables())
            environment.insert(name, value);
        return environment;
    }

    // The child isn't given a directory here, and the tests expect it to share the test process's
    // own, which is why relative paths in its arguments are compared against QDir::current().
    ProcessResult runServer(const QStringList &arguments) const
    {
        return runProcess(QStringLiteral(TESMAR_SERVER_PROGRAM), arguments, environment());
    }

    QString unitDir() const { return m_dir.filePath(QStringLiteral("units")); }
    QString unitPath() const { return m_dir.filePath(QStringLiteral("units/ZureduDovado.service")); }
    QString environmentPath() const { return m_dir.filePath(QStringLiteral("units/ZureduDovado.env")); }
    QString systemctlPath() const { return m_dir.filePath(QStringLiteral("systemctl")); }
    // One entry per logged line, oldest first. Dropping empty parts removes the piece after the
    // final newline, so size() is the number of calls, and a log not yet written gives an empty
    // list.
    QStringList systemctlCalls() const
    {
        return readText(m_dir.filePath(QStringLiteral("systemctl.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void setState(const QString &state) const
    {
        QFile file(m_dir.filePath(QStringLiteral("state")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(state.toUtf8() + '\n');
    }
    // Returns the value of the first ExecStart line, still quoted as in the unit, or an empty
    // string when there is none. The equals sign in the prefix keeps ExecStartPre= and the like
    // out, and 10 is the length of that prefix.
    QString execStartLine() const
    {
        for (const QString &line : readText(unitPath()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("ExecStart=")))
                return line.mid(10);
        }
        return QString();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(ServiceControlSystemd, QuotesArgumentsSoSystemdPassesThemUnchanged)
{
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("--listen"), QStringLiteral("--listen")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a b"), QStringLiteral("\"a b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
        {QStringLiteral("C:\\dir\\"), QStringLiteral("\"C:\\\\dir\\\\\"")},
        {QStringLiteral("100%h"), QStringLiteral("100%%h")},
        {QStringLiteral("$HOME/${X}"), QStringLiteral("$$HOME/$${X}")},
        {QStringLiteral(";"), QStringLiteral("\\;")},
        {QStringLiteral("a;b"), QStringLiteral("a;b")},
        {QStringLiteral("line\nbreak\t\x01"), QStringLiteral("\"line\\nbreak\\t\\x01\"")},
        {QStringLiteral("it's"), QStringLiteral("\"it's\"")},
    };
    for (const auto &[argument, quoted] : cases)
        EXPECT_EQ(ServiceControlSystemd::quoteArgument(argument), quoted) << argument.toStdString();

    // An environment file has its own grammar: here the dollar sign and the backtick take a
    // backslash, whereas on the command line a dollar sign is doubled. The two functions can't
    // stand in for each other.
    EXPECT_EQ(ServiceControlSystemd::environmentAssignment(QStringLiteral("V"), QStringLiteral("a\"b\\c$d`e f")),
              QStringLiteral("V=\"a\\\"b\\\\c\\$d\\`e f\"\n"));
}

TEST(WindowsServiceCommandLine, LeavesOutServiceFlagsAndThePassword)
{
    // The program name is not part of arguments; the loop puts it in front. hasPassword is
    // separate from password so that an empty password given on purpose differs from none given at
    // all.
    struct Case {
        QStringList arguments;
        QStringList expected; // after program and --run-as-service
        bool hasPassword;
        QString password;
    };
    // The value of an option is the next argument that isn't itself an option: in
    // --ssl-private-key-password --cloud secret the flag stays and secret is taken. In the = form
    // the first equals sign splits, so the password of -ssl-private-key-password=a=b is a=b. That
    // option is known with one dash or two, but -install-service with one dash isn't taken for a
    // service flag and stays in the list.
    const QList<Case> cases = {
        {{QStringLiteral("--install-service"), QStringLiteral("--listen"), QStringLiteral("h:1"), QStringLiteral("--cloud")},
         {QStringLiteral("--listen"), QStringLiteral("h:1"), QStringLiteral("--cloud")}, false, QString()},
        {{QStringLiteral("-install-service"), QStringLiteral("--start-service"), QStringLiteral("--uninstall-service"),
          QStringLiteral("--run-as-service")},
         {QStringLiteral("-install-service")}, false, QString()},
        {{QStringLiteral("--ssl-private-key-password"), QStringLiteral("--cloud"), QStringLiteral("secret"),
          QStringLiteral("--log-dir"), QStringLiteral("l")},
         {QStringLiteral("--cloud"), QStringLiteral("--log-dir"), QStringLiteral("l")}, true, QStringLiteral("secret")},
        {{QStringLiteral("-ssl-private-key-password=a=b"), QStringLiteral("--listen"), QStringLiteral("h:1")},
         {QStringLiteral("--listen"), QStringLiteral("h:1")}, true, QStringLiteral("a=b")},
        {{QStringLiteral("--ssl-private-key-password"), QString()}, {}, true, QString()},
        // Account commands and their name and password never reach the service's command line.
        {{QStringLiteral("--create-admin"), QStringLiteral("--username"), QStringLiteral("admin"),
          QStringLiteral("--password"), QStringLiteral("account-secret"), QStringLiteral("--listen"), QStringLiteral("h:1")},
         {QStringLiteral("--listen"), QStringLiteral("h:1")}, false, QString()},
        {{QStringLiteral("-change-password"), QStringLiteral("-username=admin"), QStringLiteral("--password"),
          QStringLiteral("--cloud"), QStringLiteral("account-secret")},
         {QStringLiteral("--cloud")}, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const WindowsService::ServiceCommandLine commandLine =
            WindowsService::serviceCommandLine(QStringLiteral("/opt/tesmar/zuredu_dovado"),
                                               QStringList{QStringLiteral("zuredu_dovado")} + c.arguments);
        // No installer's directory is passed in this test, and so no path is made absolute and no
        // default storage directory is added: --log-dir l comes out as it went in.
        EXPECT_EQ(commandLine.arguments,
                  QStringList({QStringLiteral("/opt/tesmar/zuredu_dovado"), QStringLiteral("--run-as-service")})
                      + c.expected);
        EXPECT_EQ(commandLine.hasPrivateKeyPassword, c.hasPassword);
        EXPECT_EQ(commandLine.privateKeyPassword, c.password);
    }
}

// The service manager starts the service in another directory than the console that installed it.
TEST(WindowsServiceCommandLine, MakesThePathsAbsoluteAgainstTheInstallersDirectory)
{
    struct Case {
        QStringList arguments;
        QStringList expected; // after program and --run-as-service
    };
    // A relative value is joined to /srv/t and cleaned, so ./data/../store becomes /srv/t/store;
    // /etc/k.pem is absolute already and stays. The path keeps its place and its form, which is
    // why -log-dir=logs comes back with one dash and the equals sign, and c.pem is still found
    // behind --cloud. The added default goes to the end.
    const QList<Case> cases = {
        {{QStringLiteral("--storage-dir"), QStringLiteral("./data/../store"), QStringLiteral("--listen"),
          QStringLiteral("h:1")},
         {QStringLiteral("--storage-dir"), QStringLiteral("/srv/t/store"), QStringLiteral("--listen"),
          QStringLiteral("h:1")}},
        // Without a storage directory the default is named, absolute.
        {{QStringLiteral("-log-dir=logs"), QStringLiteral("--ssl-certificate"), QStringLiteral("--cloud"),
          QStringLiteral("c.pem"), QStringLiteral("--ssl-private-key"), QStringLiteral("/etc/k.pem")},
         {QStringLiteral("-log-dir=/srv/t/logs"), QStringLiteral("--ssl-certificate"), QStringLiteral("--cloud"),
          QStringLiteral("/srv/t/c.pem"), QStringLiteral("--ssl-private-key"), QStringLiteral("/etc/k.pem"),
          QStringLiteral("--storage-dir"), QStringLiteral("/srv/t/storage")}},
        {{QStringLiteral("--storage-dir=s"), QStringLiteral("--web-root-dir"), QStringLiteral("web"),
          QStringLiteral("--test-data-filler-config"), QStringLiteral("f.json"),
          QStringLiteral("--control-server-ca-file"), QStringLiteral("ca.pem")},
         {QStringLiteral("--storage-dir=/srv/t/s"), QStringLiteral("--web-root-dir"), QStringLiteral("/srv/t/web"),
          QStringLiteral("--test-data-filler-config"), QStringLiteral("/srv/t/f.json"),
          QStringLiteral("--control-server-ca-file"), QStringLiteral("/srv/t/ca.pem")}},
        // An empty value stays for the parser to refuse.
        {{QStringLiteral("--storage-dir"), QString()}, {QStringLiteral("--storage-dir"), QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const WindowsService::ServiceCommandLine commandLine = WindowsService::serviceCommandLine(
            QStringLiteral("/opt/tesmar/zuredu_dovado"), QStringList{QStringLiteral("zuredu_dovado")} + c.arguments,
            QStringLiteral("/srv/t"));
        EXPECT_EQ(commandLine.arguments,
                  QStringList({QStringLiteral("/opt/tesmar/zuredu_dovado"), QStringLiteral("--run-as-service")})
                      + c.expected);
        EXPECT_EQ(commandLine.workingDirectory, QStringLiteral("/srv/t"));
    }
}

TEST_F(ServiceFixture, TheInstalledUnitHoldsAbsolutePathsAndSaysHowToStartIt)
{
    const QString installer = m_dir.filePath(QStringLiteral("installer dir"));
    ASSERT_TRUE(QDir().mkpath(installer));
    // A QProcess of its own rather than runServer(), because the paths must be resolved against a
    // directory other than the test's.
    QProcess install;
    install.setProcessEnvironment(environment());
    install.setWorkingDirectory(installer);
    install.start(QStringLiteral(TESMAR_SERVER_PROGRAM),
                  {QStringLiteral("--install-service"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:7777"),
                   QStringLiteral("--storage-dir"), QStringLiteral("./storage"), QStringLiteral("--log-dir=logs")});
    ASSERT_TRUE(install.waitForFinished(waitCeilingMs(60000)));
    const QString output = QString::fromUtf8(install.readAllStandardOutput() + install.readAllStandardError());
    ASSERT_EQ(install.exitCode(), 0) << output.toStdString();

    // The unit names the program by its resolved path, so a build directory reached through a
    // symbolic link must be resolved here too.
    const QString program = QFileInfo(QStringLiteral(TESMAR_SERVER_PROGRAM)).canonicalFilePath();
    const QString storage = ServiceControlSystemd::quoteArgument(installer + QStringLiteral("/storage"));
    const QString logDir = ServiceControlSystemd::quoteArgument(QStringLiteral("--log-dir=") + installer
                                                                + QStringLiteral("/logs"));
    EXPECT_EQ(execStartLine(),
              ServiceControlSystemd::quoteArgument(program)
                  + QStringLiteral(" --run-as-service --listen 127.0.0.1:7777 --storage-dir %1 %2")
                        .arg(storage, logDir));
    // The dash tells systemd to carry on when the directory no longer exists. The path stands
    // unquoted despite its space.
    EXPECT_TRUE(readText(unitPath()).contains(QStringLiteral("\nWorkingDirectory=-") + installer + QLatin1Char('\n')))
        << readText(unitPath()).toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Unit file: ") + unitPath())) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Start the service with: systemctl start ZureduDovado.service")));
    EXPECT_TRUE(output.contains(QStringLiteral("journalctl -u ZureduDovado.service")));

    // systemd's own parser checks the unit where the tool is installed; elsewhere the text
    // comparisons have to do. --man=no leaves out the look-up of manual pages.
    const QString analyzer = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (!analyzer.isEmpty()) {
        const ProcessResult verify =
            runProcess(analyzer, {QStringLiteral("verify"), QStringLiteral("--man=no"), unitPath()});
        EXPECT_EQ(verify.exitCode, 0) << verify.standardError.toStdString();
    }
}

TEST_F(ServiceFixture, InstallWritesTheUnitAndKeepsThePasswordOffTheCommandLine)
{
    const QString storage = m_dir.filePath(QStringLiteral("srv/my storage/100%h$X"));
    const ProcessResult first = runServer(
        {QStringLiteral("--install-service"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:7777"),
         QStringLiteral("--storage-dir"), storage, QStringLiteral("--cloud"), QStringLiteral("--control-server"),
         QStringLiteral("ctl:9"), QStringLiteral("--ssl-certificate"), QStringLiteral("c.pem"),
         QStringLiteral("--ssl-private-key"), QStringLiteral("k.pem"), QStringLiteral("--ssl-private-key-password"),
         QStringLiteral("pa ss\"$1")});
    ASSERT_EQ(first.exitCode, 0) << first.standardError.toStdString();
    EXPECT_TRUE(first.output().contains(QStringLiteral("Systemd service installed successfully.")));
    EXPECT_FALSE(QFileInfo::exists(storage)); // a service command builds nothing of the server

    const QString program = QFileInfo(QStringLiteral(TESMAR_SERVER_PROGRAM)).canonicalFilePath();
    // The storage path is escaped by hand instead of with quoteArgument(), so an error in that
    // function can't hide itself: 100%h$X must come out as 100%%h$$X inside the quotes. arg() with
    // several strings fills the places in one pass and doesn't look for markers in the inserted
    // text.
    EXPECT_EQ(execStartLine(),
              ServiceControlSystemd::quoteArgument(program)
                  + QStringLiteral(" --run-as-service --listen 127.0.0.1:7777 --storage-dir \"%1\" --cloud "
                                   "--control-server ctl:9 --ssl-certificate %2 --ssl-private-key %3")
                        .arg(QString(storage).replace(QStringLiteral("%"), QStringLiteral("%%"))
                                 .replace(QStringLiteral("$"), QStringLiteral("$$")),
                             QDir::current().absoluteFilePath(QStringLiteral("c.pem")),
                             QDir::current().absoluteFilePath(QStringLiteral("k.pem"))));
    const QString unit = readText(unitPath());
    EXPECT_TRUE(unit.contains(QStringLiteral("Type=notify\n")));
    EXPECT_TRUE(unit.contains(QStringLiteral("WantedBy=multi-user.target\n")));
    EXPECT_TRUE(unit.contains(QStringLiteral("EnvironmentFile=") + environmentPath() + QLatin1Char('\n')));
    // The password must be neither in ExecStart nor elsewhere in the unit; its start is enough to
    // look for, as escaping leaves that part unchanged.
    EXPECT_FALSE(unit.contains(QStringLiteral("pa ss")));
    EXPECT_EQ(readText(environmentPath()), QStringLiteral("TESMAR_SSL_PRIVATE_KEY_PASSWORD=\"pa ss\\\"\\$1\"\n"));
    // permissions() also reports the owner's bits, so the mask picks those of group and others;
    // none of them may be set, since the file holds the password in plain text.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(environmentPath()).permissions() & others, QFileDevice::Permissions());
    // The whole log is compared, so this also shows that installing doesn't start the service. The
    // reload comes first, so that systemd has read the new unit by the time it is enabled.
    EXPECT_EQ(systemctlCalls(), (QStringList{QStringLiteral("daemon-reload"), QStringLiteral("enable ZureduDovado.service")}));

    const QString analyzer = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (!analyzer.isEmpty()) {
        const ProcessResult verify = runProcess(analyzer, {QStringLiteral("verify"), QStringLiteral("--man=no"), unitPath()});
        EXPECT_EQ(verify.exitCode, 0) << verify.standardError.toStdString();
    }

    // Installing again updates the unit; without a password the environment file goes.
    const ProcessResult second = runServer({QStringLiteral("--install-service"), QStringLiteral("--listen"),
                                            QStringLiteral("0.0.0.0:8443")});
    ASSERT_EQ(second.exitCode, 0) << second.standardError.toStdString();
    // No --storage-dir was given this time, so the default is written in; its path depends on the
    // directory the test runs in and is left open.
    EXPECT_TRUE(execStartLine().contains(QStringLiteral(" --run-as-service --listen 0.0.0.0:8443 --storage-dir ")));
    EXPECT_FALSE(readText(unitPath()).contains(QStringLiteral("EnvironmentFile")));
    EXPECT_FALSE(QFileInfo::exists(environmentPath()));
}

TEST_F(ServiceFixture, FailuresOfSystemctlAreReported)
{
    qputenv("FAKE_SYSTEMCTL_FAIL", "enable");
    const ProcessResult result =
        runServer({QStringLiteral("--install-service"), QStringLiteral("--listen"), QStringLiteral("h:1")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("Failed to enable systemd service. ")));
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("Failed to enable unit: Access denied")));
}

// Without systemd as the service manager (a container, WSL) the reload fails: the install takes back the unit it
// wrote, or puts back the one an earlier install left, and says so.
TEST_F(ServiceFixture, AnInstallThatSystemdRefusesLeavesNoUnitBehind)
{
    // With a password the install writes two files, so the rollback has both the unit and the
    // environment file to take back.
    const QStringList install{QStringLiteral("--install-service"), QStringLiteral("--listen"), QStringLiteral("h:1"),
                              QStringLiteral("--ssl-certificate"), QStringLiteral("c.pem"),
                              QStringLiteral("--ssl-private-key"), QStringLiteral("k.pem"),
                              QStringLiteral("--ssl-private-key-password"), QStringLiteral("pw")};
    // These are the two systemctl calls of an install, in order; both come after the files are
    // written, so a refusal of either must undo them.
    for (const char *refused : {"daemon-reload", "enable"}) {
        SCOPED_TRACE(refused);
        qputenv("FAKE_SYSTEMCTL_FAIL", refused);
        const ProcessResult result = runServer(install);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.contains(QStringLiteral("The unit file \"%1\" written by this install is "
                                                                 "removed again.")
                                                      .arg(unitPath())))
            << result.standardError.toStdString();
        EXPECT_FALSE(QFileInfo::exists(unitPath()));
        EXPECT_FALSE(QFileInfo::exists(environmentPath()));
    }

    SCOPED_TRACE("an earlier install stays as it was");
    qunsetenv("FAKE_SYSTEMCTL_FAIL");
    ASSERT_EQ(runServer(install).exitCode, 0);
    const QString unit = readText(unitPath());
    const QString environmentFile = readText(environmentPath());
    qputenv("FAKE_SYSTEMCTL_FAIL", "daemon-reload");
    // This install differs in address and has no password, so it would rewrite the unit and delete
    // the environment file. Both must come back with the contents of the first install.
    const ProcessResult again = runServer({QStringLiteral("--install-service"), QStringLiteral("--listen"),
                                           QStringLiteral("h:2")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.standardError.contains(QStringLiteral("The unit file \"%1\" of the earlier install is put back.")
                                                 .arg(unitPath())))
        << again.standardError.toStdString();
    EXPECT_EQ(readText(unitPath()), unit);
    EXPECT_EQ(readText(environmentPath()), environmentFile);
}

TEST_F(ServiceFixture, StartWaitsUntilTheServiceRuns)
{
    WindowsService &service = WindowsService::instance();
    QString errorText;
    // No unit file exists yet, which start() reports as a service it can't open.
    EXPECT_FALSE(service.start(&errorText));
    EXPECT_TRUE(errorText.startsWith(QStringLiteral("Failed to open systemd service for startup. ")));

    const ServiceControlSystemd control(WindowsService::serviceName());
    ASSERT_TRUE(control.writeUnitFile(control.unitText(WindowsService::displayName(), QStringLiteral("/bin/true"), false),
                                      &errorText));
    EXPECT_TRUE(service.start(&errorText)) << errorText.toStdString();
    // With --no-block systemctl returns once the job is queued, so start() has to ask for the
    // state itself until the service runs or the time is up.
    EXPECT_TRUE(systemctlCalls().contains(QStringLiteral("start --no-block ZureduDovado.service")));

    // Already running: no second start.
    const qsizetype calls = systemctlCalls().size();
    EXPECT_TRUE(service.start(&errorText));
    // The one extra call is the question for the state; a second start would have added at least
    // one more.
    EXPECT_EQ(systemctlCalls().size(), calls + 1);

    // Back to a stopped service, whose start now hangs in activating: the wait has to end by its
    // time limit and not by a state.
    setState(QStringLiteral("inactive"));
    qputenv("FAKE_SYSTEMCTL_START", "activating");
    // Only the time limit can end this wait, so it need not be stretched.
    service.setWaitTimes(1000, 20);
    errorText.clear();
    EXPECT_FALSE(service.start(&errorText));
    EXPECT_EQ(errorText, QStringLiteral("Timed out waiting for systemd service state change."));
}

TEST_F(ServiceFixture, UninstallStopsDisablesAndRemoves)
{
    WindowsService &service = WindowsService::instance();
    QString errorText;
    EXPECT_TRUE(service.uninstall(&errorText)); // nothing installed: nothing to do
    EXPECT_TRUE(systemctlCalls().isEmpty());

    const ServiceControlSystemd control(WindowsService::serviceName());
    // A bare section header is enough, as uninstall() goes by the file being there and not by its
    // content.
    ASSERT_TRUE(control.writeUnitFile(QStringLiteral("[Service]\n"), &errorText));
    ASSERT_TRUE(control.writeEnvironmentFile(QStringLiteral("V"), QStringLiteral("x"), &errorText));
    setState(QStringLiteral("active"));
    qputenv("FAKE_SYSTEMCTL_FAIL", "stop");
    EXPECT_FALSE(service.uninstall(&errorText));
    EXPECT_TRUE(errorText.startsWith(QStringLiteral("Failed to stop systemd service. "))) << errorText.toStdString();
    // A service that couldn't be stopped keeps its unit, so the uninstall can be tried again, as
    // happens next.
    EXPECT_TRUE(QFileInfo::exists(unitPath()));

    qunsetenv("FAKE_SYSTEMCTL_FAIL");
    EXPECT_TRUE(service.uninstall(&errorText)) << errorText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unitPath()));
    EXPECT_FALSE(QFileInfo::exists(environmentPath()));
    const QStringList calls = systemctlCalls();
    const QStringList tail = calls.mid(calls.indexOf(QStringLiteral("stop --no-block ZureduDovado.service")));
    ASSERT_GE(tail.size(), 4);
    EXPECT_EQ(tail.at(1), QStringLiteral("show --property=ActiveState --value ZureduDovado.service"));
    // However many state queries the wait needed, the last two calls are fixed: disable, then a
    // reload that lets systemd forget the removed unit.
    EXPECT_EQ(tail.mid(tail.size() - 2),
              (QStringList{QStringLiteral("disable ZureduDovado.service"), QStringLiteral("daemon-reload")}));
}

namespace {

QString serviceArgumentsStorage(const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("storage")); }

// A service run of the server on a port of its choice, with the tests' certificate.
QStringList serviceRunArguments(const QTemporaryDir &dir)
{
    // Port 0 lets the system pick a free port, so runs side by side don't collide on the address.
    return QStringList{QStringLiteral("--run-as-service"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--storage-dir"), serviceArgumentsStorage(dir)}
    + testCertificateArguments();
}

} // namespace

TEST(WindowsServiceRun, ReportsReadyAndStopsOnSigterm)
{
    QTemporaryDir dir;
    // The socket has to exist before the server starts, or its first report would have nowhere to
    // go.
    NotifySocket notify(dir.filePath(QStringLiteral("notify")));
    QProcessEnvironment environment = serverEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path());
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(TESMAR_SERVER_PROGRAM), serviceRunArguments(dir));
    const QList<QByteArray> starting = notify.receiveUntil("READY=1", 60000);
    ASSERT_FALSE(starting.isEmpty());
    // Only the first and the last report are compared, so further status reports in between are
    // allowed. READY=1 is what systemd waits for with Type=notify before it counts the unit as
    // started.
    EXPECT_EQ(starting.first(), QByteArray("STATUS=Starting"));
    EXPECT_EQ(starting.last(), QByteArray("READY=1\nSTATUS=Running"));
    EXPECT_TRUE(QFileInfo::exists(serviceArgumentsStorage(dir)));

    server.terminate(); // SIGTERM, as systemctl stop sends it
    const QList<QByteArray> stopping = notify.receiveUntil("STATUS=Stopped", 60000);
    ASSERT_EQ(stopping.size(), 2);
    EXPECT_EQ(stopping.first(), QByteArray("STOPPING=1\nSTATUS=Stopping"));
    EXPECT_EQ(stopping.last(), QByteArray("STOPPING=1\nSTATUS=Stopped\nEXIT_STATUS=0"));
    ASSERT_TRUE(server.waitForFinished(waitCeilingMs(60000)));
    // A process killed by SIGTERM would give CrashExit; NormalExit shows that the server caught
    // the signal and left by itself.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
}

TEST(WindowsServiceRun, StopDuringStartUpEndsTheLoopOnceItRuns)
{
    // A database conversion keeps the start-up busy while the stop request arrives.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(serviceArgumentsStorage(dir)));
    makeV8Database(QDir(serviceArgumentsStorage(dir)).filePath(QStringLiteral("zuredu_dovado_database_v8.db")),
                   QStringLiteral("many"));
    NotifySocket notify(dir.filePath(QStringLiteral("notify")));
    QProcessEnvironment environment = serverEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path());
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(TESMAR_SERVER_PROGRAM), serviceRunArguments(dir));
    // Waiting for this report first makes sure that the signal meets a server already in its
    // start-up, not one that hasn't got that far.
    ASSERT_EQ(notify.receiveUntil("STATUS=Starting", 60000), QList<QByteArray>{"STATUS=Starting"});
    server.terminate();
    // The stop is acknowledged at once, yet the start-up isn't cut short: the server still reports
    // READY=1 and only then Stopped. The order holds only if the conversion outlasts the arrival
    // of the signal; with a small database READY=1 could come before STOPPING=1.
    EXPECT_EQ(notify.receiveUntil("STATUS=Stopped", 60000),
              (QList<QByteArray>{"STOPPING=1\nSTATUS=Stopping", "READY=1\nSTATUS=Running",
                                 "STOPPING=1\nSTATUS=Stopped\nEXIT_STATUS=0"}));
    ASSERT_TRUE(server.waitForFinished(waitCeilingMs(60000)));
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(DatabaseLock::databaseFilePath(serviceArgumentsStorage(dir))));
    if (::testing::Test::HasFailure())
        std::cerr << (server.readAllStandardOutput() + server.readAllStandardError()).toStdString();
}

TEST(WindowsServiceRun, FailedStartUpStopsWithExitCodeOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(serviceArgumentsStorage(dir)));
    // The test process holds the lock for as long as the variable lives, which must cover the
    // whole run of the server.
    const auto lock = DatabaseLock::tryLock(DatabaseLock::databaseFilePath(serviceArgumentsStorage(dir)));
    ASSERT_TRUE(lock);
    NotifySocket notify(dir.filePath(QStringLiteral("notify")));
    QProcessEnvironment environment = serverEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path());
    const ProcessResult result =
        runProcess(QStringLiteral(TESMAR_SERVER_PROGRAM), serviceRunArguments(dir), environment);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("Database is locked by another process.")));
    // runProcess() has waited for the server's end, so the reports are already queued in the
    // socket and a short limit will do.
    const QList<QByteArray> reports = notify.receiveUntil("STATUS=Stopped", 1000);
    // No READY=1 in between: a service that couldn't start doesn't claim to run, and the status it
    // reports matches the exit code checked above.
    EXPECT_EQ(reports, (QList<QByteArray>{"STATUS=Starting", "STOPPING=1\nSTATUS=Stopped\nEXIT_STATUS=1"}));
}

TEST(WindowsServiceRun, RefusesToRunOutsideTheServiceManager)
{
    // No NOTIFY_SOCKET is added to the environment this time, and the server takes its absence as
    // not being run by the service manager.
    const ProcessResult result = runProcess(QStringLiteral(TESMAR_SERVER_PROGRAM),
                                            {QStringLiteral("--run-as-service"), QStringLiteral("--listen"),
                                             QStringLiteral("127.0.0.1:7777")},
                                            serverEnvironment());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.startsWith(QStringLiteral("Failed to start systemd service dispatcher. ")))
        << result.standardError.toStdString();
}
