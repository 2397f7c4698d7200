// The command line as the real program sees it: every case runs the server and checks its exit code and
// what it wrote.
#include "process_helpers.h"
#include "tesmar_version.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

namespace {

// A row also decides how it is run: exit code 0 together with the text `served` means a server
// that has to be stopped, anything else a program that ends by itself. The loop at the end of
// CasesOfTheCommandLine makes that choice.
struct Case {
    QStringList arguments; // "@" stands for a fresh storage directory
    // For a row that starts the server this is the code after SIGTERM, so 0 there also demands an
    // orderly close.
    int exitCode;
    // Matched as a substring, so a row gives just the part that stays the same between runs: the
    // storage path lies in a temporary folder, and the --web-root-dir row therefore expects text
    // beginning with "/storage/no-such-folder".
    QString expectedText; // in standard output or standard error
};

// gtest makes a new fixture for each TEST_F, not for each row of a table, so the command lines run
// inside one test share m_dir. In CasesOfTheCommandLine "@" names the same path in every row, and
// a server started by one row finds there what earlier rows left. That works because the rows run
// one after another, each server being stopped before the next row begins.
class CommandLineTest : public ::testing::Test
{
protected:
    // For command lines that end without help: refusals, --help, --version, --uninstall-service.
    // One that starts the server belongs in runUntilStarted(), which sends the signal that ends
    // it. A test can add variables of its own to the environment, as the service test does with
    // NOTIFY_SOCKET; the two systemd variables are set on top of them.
    ProcessResult run(QStringList arguments, QProcessEnvironment environment = serverEnvironment())
    {
        return runProcess(QStringLiteral(TESMAR_SERVER_PROGRAM), withStorage(arguments), withSystemd(environment));
    }

    // A command line that starts the server: it runs until SIGTERM asks it to close. Unless the case names
    // certificate files itself, the server gets the tests' certificate.
    ProcessResult runUntilStarted(const QStringList &arguments, const QString &startedText)
    {
        // A substring search over the arguments: "--ssl-private-key" is found, the single-dash
        // form "-ssl-private-key" is not. A new case that starts the server with its own
        // certificate has to use the double dash, or the tests' certificate options are added to
        // its own.
        const bool namesCertificateFiles = !arguments.filter(QStringLiteral("--ssl-")).isEmpty();
        // The certificate arguments are appended after withStorage() has run, so an "@" in one of
        // their paths would stay as it is.
        ServerProcess server(withStorage(arguments)
                                 + (namesCertificateFiles ? QStringList() : testCertificateArguments()),
                             withSystemd(serverEnvironment()));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a result. Going on is also useful, as stop() then still ends
        // the process and hands back its output for the failure message.
        EXPECT_TRUE(server.waitForOutput(startedText));
        return server.stop(SIGTERM);
    }

    // Takes the list by value because replaceInStrings() changes it in place; the caller's row
    // keeps its "@". Every "@" inside every argument is replaced, not just an argument that is "@"
    // alone: "@/no-such-folder" becomes "<m_dir>/storage/no-such-folder". An argument that needs a
    // literal "@", such as a mail address, cannot go through here.
    QStringList withStorage(QStringList arguments) const
    {
        arguments.replaceInStrings(QStringLiteral("@"), m_dir.filePath(QStringLiteral("storage")));
        return arguments;
    }

    // Keeps the service options away from the machine the tests run on. The --uninstall-service
    // rows expect that no unit file exists, so the unit folder has to be one where nothing was
    // installed; the tests create no "units" folder in m_dir. insert() replaces a value that is
    // already set, so these two win over the caller's.
    QProcessEnvironment withSystemd(QProcessEnvironment environment) const
    {
        environment.insert(QStringLiteral("TESMAR_SYSTEMD_UNIT_DIR"), m_dir.filePath(QStringLiteral("units")));
        // /bin/false ignores its arguments and exits with 1, so a call made through this variable
        // changes no real service and reports failure.
        environment.insert(QStringLiteral("TESMAR_SYSTEMCTL"), QStringLiteral("/bin/false"));
        return environment;
    }

    // Removed with all it holds when the fixture is destroyed, so storage made by started servers
    // does not outlive the test.
    QTemporaryDir m_dir;
};

QString listenRequired() { return QStringLiteral("The '--listen' option is required."); }
// Each refusal says what is wrong and what is accepted.
QString invalidHostPort(const QString &option, const QString &value)
{
    return QStringLiteral("Invalid '--%1' option. HOST:PORT format is expected: an address or host name, a colon and "
                          "a port number from 0 to 65535, as 127.0.0.1:7777; '%2' is not.")
        .arg(option, value);
}
// The minimum differs by option: 1 for the two session timeouts, 0 for --idle-timeout-in-sec. So
// "0" is refused for --mobile-session-timeout, while the same "0" starts the server when given as
// the idle timeout. The upper limit is the largest signed 32-bit number.
QString invalidTimeout(const QString &option, const QString &value, int minimum)
{
    return QStringLiteral("The '--%1' option is invalid: '%2'. A whole number of seconds from %3 to 2147483647 is "
                          "expected.")
        .arg(option, value, QString::number(minimum));
}
// Pass the option's double-dash name without the dashes, even where the row uses the single-dash
// form: "-idle-timeout-in-sec" is still reported as '--idle-timeout-in-sec'.
QString cloudOnly(const QString &option)
{
    return QStringLiteral("The '--%1' option works only in cloud mode, under a Control Server: add '--cloud' to the "
                          "command line, or leave the option out.")
        .arg(option);
}

} // namespace

// Every row is a separate process, and its failures are not fatal, so one run reports all the rows
// that are wrong.
TEST_F(CommandLineTest, CasesOfTheCommandLine)
{
    const QString listen = QStringLiteral("--listen");
    // Port 0 lets the system pick a free port, so a row that starts the server cannot fail because
    // another program holds a fixed one.
    const QString address = QStringLiteral("127.0.0.1:0");
    const QString storage = QStringLiteral("--storage-dir");
    // Used in three ways: the text a started server is waited for, the text then looked for in its
    // output, and the mark by which the loop below knows such a row. Rows that start the server
    // must use this variable's text unchanged.
    const QString served = QStringLiteral("Starting Tesmar Server...");
    // Some rows pin which complaint comes out when several could. Those for --create-admin,
    // --change-password and --ssl-certificate give no --storage-dir and still expect their own
    // message. A leading dash does not settle whether a word is a value: "-5", "-1" and "-" have
    // to arrive as values, but "--password --cloud" is a missing value. The two
    // --uninstall-service rows check the start and the end of one sentence, as the path between
    // them changes from run to run. The last cloud row has to start although the test runs no
    // Control Server at ctl:1.
    const QList<Case> cases = {
        {{}, 1, QStringLiteral("Usage:")},
        {{QStringLiteral("--cloud")}, 1, QStringLiteral("Usage:")},
        {{QStringLiteral("--version")}, 0, QStringLiteral("Tesmar Server " TESMAR_VERSION_TEXT)},
        {{listen, address, storage, QStringLiteral("@")}, 0, served},
        {{QStringLiteral("-listen"), address, QStringLiteral("-storage-dir"), QStringLiteral("@")}, 0, served},
        {{listen, QStringLiteral("0.0.0.0:0"), storage, QStringLiteral("@")}, 0, served},
        {{listen, QStringLiteral("10.0.0.1")},
         1,
         invalidHostPort(QStringLiteral("listen"), QStringLiteral("10.0.0.1"))},
        {{listen, QStringLiteral(":7777")}, 1, invalidHostPort(QStringLiteral("listen"), QStringLiteral(":7777"))},
        {{listen, QStringLiteral("10.0.0.1:65536")},
         1,
         invalidHostPort(QStringLiteral("listen"), QStringLiteral("10.0.0.1:65536"))},
        {{QStringLiteral("--install-service")}, 1, listenRequired()},
        {{listen, address, storage, QString()}, 1, QStringLiteral("The '--storage-dir' option is required.")},
        {{QStringLiteral("--control-server"), address, listen, address},
         1,
         cloudOnly(QStringLiteral("control-server"))},
        {{listen, address, QStringLiteral("--control-server-ca-file=ca.pem")},
         1,
         cloudOnly(QStringLiteral("control-server-ca-file"))},
        {{listen, address, QStringLiteral("-idle-timeout-in-sec"), QStringLiteral("5")},
         1,
         cloudOnly(QStringLiteral("idle-timeout-in-sec"))},
        {{QStringLiteral("--password"), QStringLiteral("--cloud")},
         1,
         QStringLiteral("Missing value after '--password'.")},
        // Nothing installed: nothing removed, and said so.
        {{QStringLiteral("--uninstall-service")},
         0,
         QStringLiteral("No systemd service was installed (there is no unit file ")},
        {{QStringLiteral("--cloud"), QStringLiteral("--uninstall-service")},
         0,
         QStringLiteral("ZureduDovado.service): nothing was removed.")},
        {{QStringLiteral("--install-service"), QStringLiteral("--uninstall-service")},
         1,
         QStringLiteral("Only one of service management options can be used at a time.")},
        {{QStringLiteral("--start-service"), QStringLiteral("--create-admin")},
         1,
         QStringLiteral("Service management options cannot be combined with user management options.")},
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--web-api-session-timeout"),
          QStringLiteral("abc")},
         1,
         invalidTimeout(QStringLiteral("web-api-session-timeout"), QStringLiteral("abc"), 1)},
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--mobile-session-timeout"),
          QStringLiteral("0")},
         1,
         invalidTimeout(QStringLiteral("mobile-session-timeout"), QStringLiteral("0"), 1)},
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--web-api-session-timeout"),
          QStringLiteral("-5")},
         1,
         invalidTimeout(QStringLiteral("web-api-session-timeout"), QStringLiteral("-5"), 1)},
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--web-api-session-timeout"),
          QStringLiteral("60")},
         0,
         served},
        // Each of the two certificate files needs the other.
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--ssl-private-key"), QStringLiteral("k.pem")},
         1,
         QStringLiteral("The '--ssl-certificate' option is required to enable SSL encryption.")},
        // A log folder that is a file, and a web client folder that is not there, are refused before anything is
        // made.
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--log-dir"),
          QStringLiteral(TESMAR_SERVER_PROGRAM)},
         1,
         QStringLiteral("Cannot create the log folder " TESMAR_SERVER_PROGRAM ": \"" TESMAR_SERVER_PROGRAM
                        "\" exists and is not a folder: move it aside, or choose another log folder with "
                        "--log-dir.")},
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--web-root-dir"),
          QStringLiteral("@/no-such-folder")},
         1,
         QStringLiteral("/storage/no-such-folder given with --web-root-dir is not there (or is no folder)")},
        {{listen, address, QStringLiteral("--ssl-certificate"), QStringLiteral("c.pem")},
         1,
         QStringLiteral("The '--ssl-private-key' option is required to enable SSL encryption.")},
        {{listen, address, QStringLiteral("--create-admin"), QStringLiteral("--change-password"),
          QStringLiteral("--username"), QStringLiteral("a"), QStringLiteral("--password"), QStringLiteral("b")},
         1,
         QStringLiteral("The options '--create-admin' and '--change-password' can't be used simultaneously.")},
        {{listen, address, QStringLiteral("--create-admin"), QStringLiteral("--password"), QStringLiteral("b")},
         1,
         QStringLiteral("The '--username' option is required to create new user with admin rights.")},
        {{listen, address, QStringLiteral("--create-admin"), QStringLiteral("--username"), QStringLiteral("a")},
         1,
         QStringLiteral("The '--password' option is required to create new user with admin rights.")},
        {{listen, address, QStringLiteral("--change-password"), QStringLiteral("--password"), QStringLiteral("b")},
         1,
         QStringLiteral("The '--username' option is required to change user password.")},
        {{listen, address, QStringLiteral("--change-password"), QStringLiteral("--username"), QStringLiteral("a")},
         1,
         QStringLiteral("The '--password' option is required to update user password.")},
        // No line on standard input: the password line is missing, not the option.
        {{listen, address, QStringLiteral("--change-password"), QStringLiteral("--username"), QStringLiteral("a"),
          QStringLiteral("--password"), QStringLiteral("-")},
         1,
         QStringLiteral("The password line on standard input is empty (or there was no line): give the password as one "
                        "line, then the end of the line. ")
             + CommandLineArgs::passwordRule()},
        {{QStringLiteral("--cloud"), listen, address}, 1, QStringLiteral("The '--control-server' option is required.")},
        {{QStringLiteral("--cloud"), listen, address, QStringLiteral("--control-server"), QStringLiteral("ctl")},
         1,
         invalidHostPort(QStringLiteral("control-server"), QStringLiteral("ctl"))},
        {{QStringLiteral("--cloud"), listen, address, storage, QStringLiteral("@"), QStringLiteral("--control-server"),
          QStringLiteral("ctl:1"), QStringLiteral("--idle-timeout-in-sec"), QStringLiteral("-1")},
         1,
         invalidTimeout(QStringLiteral("idle-timeout-in-sec"), QStringLiteral("-1"), 0)},
        {{QStringLiteral("--cloud"), listen, address, storage, QStringLiteral("@"), QStringLiteral("--control-server"),
          QStringLiteral("ctl:1"), QStringLiteral("--idle-timeout-in-sec"), QStringLiteral("0")},
         0,
         served},
        {{listen, address, QStringLiteral("--push-token-service"), QStringLiteral("http://tokens.example")},
         1,
         QStringLiteral("Invalid '--push-token-service' option. An https address is expected.")},
        {{listen, address, storage, QStringLiteral("@"), QStringLiteral("--push-token-service"),
          QStringLiteral("https://tokens.example:8443")},
         0,
         served},
    };
    for (const Case &c : cases) {
        // Shows the row as written in the table, with "@" not yet replaced, so a failure can be
        // found there by its text.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Both conditions are needed. --version and --uninstall-service also give 0 but end by
        // themselves, so they go to run(); a started server would not end there, as nothing sends
        // it SIGTERM.
        const ProcessResult result =
            c.exitCode == 0 && c.expectedText == served ? runUntilStarted(c.arguments, served) : run(c.arguments);
        // Checked apart from the exit code, because a process ended by a signal has no exit code
        // of its own to compare.
        EXPECT_FALSE(result.crashed);
        // Only the last 20000 characters are printed, which bounds the message for a server that
        // logged a lot and keeps the end, where the reason for an exit is likeliest to stand.
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output().right(20000).toStdString();
        // Either stream will do, but the whole text has to be in one of them.
        EXPECT_TRUE(result.standardOutput.contains(c.expectedText) || result.standardError.contains(c.expectedText))
            << result.standardOutput.toStdString() << result.standardError.toStdString();
    }
}

TEST_F(CommandLineTest, ServiceRunChecksTheCommandLineToo)
{
    // Only the exact "--install-service" is left out of a service's command line; the parser reads the
    // single-dash form as the same option, and the service then refuses to start.
    QProcessEnvironment environment = serverEnvironment();
    // systemd gives a service the path of its notification socket in this variable, so the process
    // looks as if systemd had started it. Nothing creates a socket at this path.
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), m_dir.filePath(QStringLiteral("no-socket")));
    // The fixed port is harmless here, since the command line has to be refused with exit code 1
    // before anything is served.
    const ProcessResult result = run({QStringLiteral("--run-as-service"), QStringLiteral("-install-service"),
                                      QStringLiteral("--listen"), QStringLiteral("127.0.0.1:7777")},
                                     environment);
    EXPECT_EQ(result.exitCode, 1);
    // Looked for in standard error alone, stricter than the table, which accepts either stream.
    EXPECT_TRUE(result.standardError.contains(
        QStringLiteral("The 'run-as-service' option cannot be combined with service management options.")));
}

TEST_F(CommandLineTest, HelpListsTheOptionsInOrder)
{
    const ProcessResult plain = run({QStringLiteral("--help")});
    EXPECT_EQ(plain.exitCode, 0);
    const QString &help = plain.standardOutput;
    // The trailing " <" or space keeps an option from being found inside a longer one:
    // "--ssl-private-key <" cannot match "--ssl-private-key-password", nor "--control-server <"
    // match "--control-server-ca-file". A new option goes in at its place in the help.
    const QStringList order = {
        QStringLiteral("--listen <HOST:PORT>"), QStringLiteral("--storage-dir <STORAGE_DIR>"),
        QStringLiteral("--ssl-certificate"), QStringLiteral("--ssl-private-key <"),
        QStringLiteral("--ssl-private-key-password"), QStringLiteral("--create-admin "),
        QStringLiteral("--change-password "), QStringLiteral("--run-as-service"), QStringLiteral("--install-service"),
        QStringLiteral("--uninstall-service"), QStringLiteral("--start-service"), QStringLiteral("--username"),
        QStringLiteral("--password"), QStringLiteral("--cloud"), QStringLiteral("--control-server <"),
        QStringLiteral("--control-server-ca-file"), QStringLiteral("--idle-timeout-in-sec"),
        QStringLiteral("--web-api-session-timeout"), QStringLiteral("--mobile-session-timeout"),
        QStringLiteral("--test-data-filler-config"), QStringLiteral("--web-root-dir"), QStringLiteral("--log-dir"),
        QStringLiteral("--push-token-service <URL>"), QStringLiteral("--allow-crash-simulation")};
    // Starting at the heading keeps options named earlier, in the usage text, from counting as the
    // list.
    qsizetype position = help.indexOf(QStringLiteral("Options:"));
    for (const QString &option : order) {
        const qsizetype next = help.indexOf(option, position);
        // A missing option gives -1, which fails. The search for the next option then starts at
        // the last character and finds nothing either, so after the first failure the rest fail
        // too: only the first one tells which option is missing or out of order.
        EXPECT_GT(next, position) << option.toStdString();
        position = next;
    }
    // simplified() turns each run of spaces and line breaks into one space, so the check holds
    // wherever the help wraps its lines.
    EXPECT_TRUE(help.simplified().contains(QStringLiteral("Give \"-\" to read the password from standard input")));
    EXPECT_TRUE(help.simplified().contains(QStringLiteral("--listen <HOST:PORT> Required (except with "
                                                          "--uninstall-service and --start-service).")))
        << help.toStdString();
    // The log calls the address the server uses without the option a placeholder; so does the help.
    EXPECT_TRUE(help.simplified().contains(QStringLiteral("Default: none, a placeholder address stands in and no push "
                                                          "notification goes through the service.")))
        << help.toStdString();
    // The options of cloud mode are listed too, each saying that it needs --cloud.
    EXPECT_TRUE(help.contains(QStringLiteral("--test-data-filler-config <TEST_DATA_DIR>")));
    EXPECT_TRUE(help.simplified().contains(QStringLiteral("--control-server <HOST:PORT> With --cloud only.")))
        << help.toStdString();
    // Compared with the raw text, because here the line break and the two-space indent are part of
    // what is checked.
    EXPECT_TRUE(help.contains(QStringLiteral("Example (install the server as a systemd service):\n  ")));
    EXPECT_TRUE(help.contains(QStringLiteral(" --storage-dir /var/lib/tesmar-server/storage --install-service\n")));

    const ProcessResult cloud = run({QStringLiteral("--cloud"), QStringLiteral("--help")});
    EXPECT_TRUE(cloud.standardOutput.contains(QStringLiteral("--control-server <HOST:PORT>")));
    EXPECT_TRUE(cloud.standardOutput.contains(QStringLiteral("--idle-timeout-in-sec <IDLE_TIMEOUT>")));
}

// A password on the command line is seen by every user of the machine: the examples read an account password from
// standard input and give no key password.
TEST_F(CommandLineTest, HelpExamplesReadAccountPasswordsFromStandardInput)
{
    const QString help = run({QStringLiteral("--help")}).standardOutput;
    // The new administrator is not "admin", whom a fresh server already has; the change is for him.
    for (const auto &[command, name] : {std::pair{"create-admin", "carol"}, std::pair{"change-password", "admin"}}) {
        SCOPED_TRACE(command);
        // For the first pair this is " --create-admin --username carol --password -" and a line
        // break. The break matters: it proves that the dash is the whole value and the end of the
        // example.
        const QString example = QStringLiteral(" --%1 --username %2 --password -\n")
                                    .arg(QLatin1String(command), QLatin1String(name));
        EXPECT_TRUE(help.contains(example)) << help.toStdString();
    }
    EXPECT_FALSE(help.contains(QStringLiteral("--password mabvun")));
    // Only lines that hold an example command are searched. The list of options has to name
    // --ssl-private-key-password, as HelpListsTheOptionsInOrder demands, so a search of the whole
    // help would fail.
    for (const QString &line : help.split(QLatin1Char('\n')).filter(QStringLiteral("--listen 127.0.0.1:7777")))
        EXPECT_FALSE(line.contains(QStringLiteral("--ssl-private-key-password"))) << line.toStdString();
}
