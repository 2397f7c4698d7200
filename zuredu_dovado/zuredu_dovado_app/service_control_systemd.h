#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The service manager as the service commands see it: the unit file of the service, its environment file
// and the systemctl program. Where the unit goes and which systemctl runs are settings, taken from the
// environment: TESMAR_SYSTEMD_UNIT_DIR (default /etc/systemd/system) and TESMAR_SYSTEMCTL (default systemctl).
class ServiceControlSystemd
{
public:
    struct Settings {
        QString unitDirectory;
        QString systemctlProgram;
    };

    // The ActiveState of a unit as systemctl reports it ("active", "inactive", "failed", "activating"...).
    using ActiveState = QString;

    explicit ServiceControlSystemd(const QString &serviceName, const Settings &settings = settingsFromEnvironment());

    static Settings settingsFromEnvironment();

    QString unitName() const { return m_serviceName + QLatin1String(".service"); }
    QString unitFilePath() const;
    QString environmentFilePath() const;
    bool unitFileExists() const;

    // The unit of a notify-type service that starts with the system. The environment file is named only
    // when withEnvironmentFile is set; the working directory only when it is not empty.
    QString unitText(const QString &displayName, const QString &execStart, bool withEnvironmentFile,
                     const QString &workingDirectory = QString()) const;

    // Writes the unit file (replacing it atomically); false with the reason in errorText.
    bool writeUnitFile(const QString &text, QString *errorText) const;
    // Writes one variable into the environment file, readable by its owner only.
    bool writeEnvironmentFile(const QString &name, const QString &value, QString *errorText) const;
    // Removes the unit and the environment file; files that are not there are no error.
    bool removeFiles(QString *errorText) const;
    bool removeEnvironmentFile(QString *errorText) const;

    // What the unit directory holds of the service: an install that systemd refuses puts it back as it was.
    struct InstalledFiles {
        bool unitExisted = false;
        QByteArray unit;
        bool environmentExisted = false;
        QByteArray environment;
    };
    InstalledFiles installedFiles() const;
    // Writes back the files as they were (an earlier install's) or removes them (none was there); false with the
    // reason in errorText.
    bool restoreInstalledFiles(const InstalledFiles &files, QString *errorText) const;

    // Runs systemctl with the arguments; false with its message in errorText when it fails.
    bool systemctl(const QStringList &arguments, QString *errorText, QString *output = nullptr) const;
    bool activeState(ActiveState *state, QString *errorText) const;

    // One argument of an ExecStart line, quoted so that systemd hands it over unchanged: '%' and '$' are
    // doubled (no specifier or variable is expanded), blanks, quotes, backslashes and control characters
    // are quoted and escaped, and a lone ';' cannot end the command.
    static QString quoteArgument(const QString &argument);

    // A variable assignment of an environment file, the value in double quotes with the special
    // characters escaped.
    static QString environmentAssignment(const QString &name, const QString &value);

private:
    bool ensureUnitDirectory(QString *errorText) const;

    QString m_serviceName;
    Settings m_settings;
};
