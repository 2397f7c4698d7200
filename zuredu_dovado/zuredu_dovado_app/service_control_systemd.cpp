/*
 * Keeps the files of a systemd service in the unit directory and runs systemctl for it. The file
 * paths are derived from the service name and the settings, so the methods that write, read,
 * remove and restore agree on them. An install quotes its arguments with quoteArgument, joins them
 * into the text made by unitText and stores that with writeUnitFile. The file methods do not tell
 * systemd about a change; the caller has to run daemon-reload through systemctl. Failures come
 * back as false with a reason, not as exceptions.
 */
#include "service_control_systemd.h"

#include "file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace {

// systemctl normally answers at once; daemon-reload on a loaded machine may take a while.
constexpr int systemctlTimeoutMs = 120000;

// '%' and '$' are left out on purpose: quoteArgument doubles them, which works without quotes, so
// "100%" becomes 100%% while "a b" gets quotes.
bool needsQuotes(const QString &argument)
{
    for (const QChar c : argument) {
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\')
            || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

ServiceControlSystemd::ServiceControlSystemd(const QString &serviceName, const Settings &settings)
    : m_serviceName(serviceName)
    , m_settings(settings)
{
}

ServiceControlSystemd::Settings ServiceControlSystemd::settingsFromEnvironment()
{
    // A default applies only when its variable is unset; a variable set to an empty string is
    // taken as empty.
    Settings settings;
    settings.unitDirectory = qEnvironmentVariable("TESMAR_SYSTEMD_UNIT_DIR", QStringLiteral("/etc/systemd/system"));
    settings.systemctlProgram = qEnvironmentVariable("TESMAR_SYSTEMCTL", QStringLiteral("systemctl"));
    return settings;
}

QString ServiceControlSystemd::unitFilePath() const
{
    return QDir(m_settings.unitDirectory).filePath(unitName());
}

QString ServiceControlSystemd::environmentFilePath() const
{
    return QDir(m_settings.unitDirectory).filePath(m_serviceName + QLatin1String(".env"));
}

bool ServiceControlSystemd::unitFileExists() const
{
    return QFileInfo::exists(unitFilePath());
}

// execStart goes in as it is, so its arguments must already have passed through quoteArgument;
// doubling '%' here again would turn "%%" into "%%%%". The display name and the paths are plain
// text and get their '%' doubled here, since systemd would otherwise expand it as a specifier.
QString ServiceControlSystemd::unitText(const QString &displayName, const QString &execStart,
                                        bool withEnvironmentFile, const QString &workingDirectory) const
{
    QString text;
    text += QLatin1String("[Unit]\n");
    text += QLatin1String("Description=") + QString(displayName).replace(QLatin1Char('%'), QLatin1String("%%"))
            + QLatin1Char('\n');
    text += QLatin1String("After=network-online.target\n");
    text += QLatin1String("Wants=network-online.target\n");
    text += QLatin1String("\n[Service]\n");
    // With this type systemd counts the service as started only when it reports readiness itself,
    // and NotifyAccess=main accepts that report from the main process alone.
    text += QLatin1String("Type=notify\n");
    text += QLatin1String("NotifyAccess=main\n");
    text += QLatin1String("ExecStart=") + execStart + QLatin1Char('\n');
    if (!workingDirectory.isEmpty()) {
        // The paths on the command line are absolute; the folder only keeps anything else relative where it was
        // when the service was installed. A folder removed since is no reason for the service not to start.
        text += QLatin1String("WorkingDirectory=-")
                + QString(workingDirectory).replace(QLatin1Char('%'), QLatin1String("%%")) + QLatin1Char('\n');
    }
    // Unlike the working directory, this path has no leading '-', so systemd refuses to start the
    // service when the file is missing. It must be written before the start.
    if (withEnvironmentFile) {
        text += QLatin1String("EnvironmentFile=")
                + environmentFilePath().replace(QLatin1Char('%'), QLatin1String("%%")) + QLatin1Char('\n');
    }
    // Reaching the ready state may take a database conversion; the manager waits as long as it takes.
    text += QLatin1String("TimeoutStartSec=infinity\n");
    text += QLatin1String("\n[Install]\n");
    // Has an effect only once the unit is enabled; writing the file alone does not make the
    // service start with the system.
    text += QLatin1String("WantedBy=multi-user.target\n");
    return text;
}

bool ServiceControlSystemd::ensureUnitDirectory(QString *errorText) const
{
    // mkpath also succeeds when the directory is already there, so repeated installs pass.
    if (QDir().mkpath(m_settings.unitDirectory))
        return true;
    if (errorText)
        *errorText = QStringLiteral("Cannot create directory \"%1\".").arg(m_settings.unitDirectory);
    return false;
}

bool ServiceControlSystemd::writeUnitFile(const QString &text, QString *errorText) const
{
    if (!ensureUnitDirectory(errorText))
        return false;
    // The text goes to a temporary file that takes the unit's place in commit(); a return before
    // that leaves an earlier unit untouched.
    QSaveFile file(unitFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    // The result needs no check here: QSaveFile remembers a write error and commit() then fails.
    file.write(text.toUtf8());
    // Mode 0644, set explicitly because main() sets a umask that denies group and others. Doing it
    // before commit() means the unit never appears under its name with other permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

// The assignment is the whole content of the file, so a second call with another name replaces the
// first variable instead of adding to it.
bool ServiceControlSystemd::writeEnvironmentFile(const QString &name, const QString &value, QString *errorText) const
{
    if (!ensureUnitDirectory(errorText))
        return false;
    // FileUtil::writeAll creates the file for its owner only and replaces an old one atomically.
    if (!FileUtil::writeAll(environmentFilePath(), environmentAssignment(name, value).toUtf8())) {
        if (errorText)
            *errorText = QStringLiteral("Cannot write \"%1\".").arg(environmentFilePath());
        return false;
    }
    return true;
}

bool ServiceControlSystemd::removeEnvironmentFile(QString *errorText) const
{
    QFile file(environmentFilePath());
    // QFile::remove() fails on a missing file, so existence is asked first and an absent file
    // counts as success.
    if (file.exists() && !file.remove()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

bool ServiceControlSystemd::removeFiles(QString *errorText) const
{
    // The unit goes first: if it cannot be removed, the environment file it may name is still
    // there.
    QFile unit(unitFilePath());
    if (unit.exists() && !unit.remove()) {
        if (errorText)
            *errorText = unit.errorString();
        return false;
    }
    return removeEnvironmentFile(errorText);
}

// Has to be called before writeUnitFile or writeEnvironmentFile, which replace the contents this
// snapshot is meant to keep.
ServiceControlSystemd::InstalledFiles ServiceControlSystemd::installedFiles() const
{
    InstalledFiles files;
    files.unitExisted = FileUtil::readAll(unitFilePath(), &files.unit);
    files.environmentExisted = FileUtil::readAll(environmentFilePath(), &files.environment);
    return files;
}

bool ServiceControlSystemd::restoreInstalledFiles(const InstalledFiles &files, QString *errorText) const
{
    if (!files.unitExisted && !files.environmentExisted)
        return removeFiles(errorText);
    if (files.unitExisted && !writeUnitFile(QString::fromUtf8(files.unit), errorText))
        return false;
    // An earlier install without an environment file gets its unit back, and the file added since
    // is removed.
    if (!files.environmentExisted)
        return removeEnvironmentFile(errorText);
    // FileUtil::writeAll creates the file for its owner only, as the environment file was.
    if (!FileUtil::writeAll(environmentFilePath(), files.environment)) {
        if (errorText)
            *errorText = QStringLiteral("Cannot write \"%1\".").arg(environmentFilePath());
        return false;
    }
    return true;
}

// Blocks the calling thread until systemctl ends or the timeout passes. The arguments go to the
// program as a list with no shell between, so they need no shell quoting; the joined command
// serves the messages only. *output is written on success only.
bool ServiceControlSystemd::systemctl(const QStringList &arguments, QString *errorText, QString *output) const
{
    QProcess process;
    process.setProgram(m_settings.systemctlProgram);
    process.setArguments(arguments);
    process.start();
    const QString command = m_settings.systemctlProgram + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (!process.waitForStarted()) {
        if (errorText)
            *errorText = QStringLiteral("Cannot run \"%1\": %2").arg(command, process.errorString());
        return false;
    }
    if (!process.waitForFinished(systemctlTimeoutMs)) {
        // kill() only sends the signal; the second wait lets the process end before the QProcess
        // is destroyed.
        process.kill();
        process.waitForFinished();
        if (errorText)
            *errorText = QStringLiteral("\"%1\" did not finish.").arg(command);
        return false;
    }
    const QString standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errorText) {
            const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            *errorText = QStringLiteral("\"%1\" failed with exit code %2.").arg(command).arg(process.exitCode());
            if (!message.isEmpty())
                *errorText += QLatin1Char(' ') + message;
        }
        return false;
    }
    if (output)
        *output = standardOutput;
    return true;
}

bool ServiceControlSystemd::activeState(ActiveState *state, QString *errorText) const
{
    // --value prints the bare word, and trimming drops its line end: "inactive\n" becomes
    // "inactive". systemctl show also succeeds for a unit it does not know, so true does not prove
    // that the service is installed.
    QString output;
    if (!systemctl({QStringLiteral("show"), QStringLiteral("--property=ActiveState"), QStringLiteral("--value"),
                    unitName()},
                   errorText, &output))
        return false;
    *state = output.trimmed();
    return true;
}

QString ServiceControlSystemd::quoteArgument(const QString &argument)
{
    // Without the pair of quotes an empty argument would vanish from the line and the later ones
    // would move up.
    if (argument.isEmpty())
        return QStringLiteral("\"\"");
    // Only a ';' standing alone separates commands for systemd; "a;b" needs no such treatment.
    if (argument == QLatin1String(";"))
        return QStringLiteral("\\;");
    const bool quoted = needsQuotes(argument);
    QString result;
    result.reserve(argument.size() + 8);
    if (quoted)
        result += QLatin1Char('"');
    // Example: 50% $x contains a blank, so it comes out as "50%% $$x" with the quotes.
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '%': result += QLatin1String("%%"); break;
        case '$': result += QLatin1String("$$"); break;
        case '"': result += QLatin1String("\\\""); break;
        case '\\': result += QLatin1String("\\\\"); break;
        case '\n': result += QLatin1String("\\n"); break;
        case '\t': result += QLatin1String("\\t"); break;
        case '\r': result += QLatin1String("\\r"); break;
        default:
            // Two hex digits, padded with zero: the character 0x07 becomes \x07.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                result += c;
        }
    }
    if (quoted)
        result += QLatin1Char('"');
    return result;
}

// The rules differ from quoteArgument: systemd expands no specifiers in an environment file, so
// '%' stays single, and '$' takes a backslash instead of being doubled. The value a"b$c under the
// name N gives N="a\"b\$c" and a line end. The name is written as given.
QString ServiceControlSystemd::environmentAssignment(const QString &name, const QString &value)
{
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return name + QLatin1String("=\"") + escaped + QLatin1String("\"\n");
}
