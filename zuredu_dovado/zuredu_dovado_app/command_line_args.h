#pragma once

#include "host_port.h"
#include "ssl_certificate_file_options.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QCoreApplication;

// The parsed and checked command line of the server. Built once at start-up; it never holds an invalid
// record: on bad input it writes a message and ends the process with exit code 1 (help and version: 0).
class CommandLineArgs
{
public:
    explicit CommandLineArgs(const QCoreApplication &application);
    // The same from an argument list whose first element is the program.
    explicit CommandLineArgs(const QStringList &arguments);

    bool cloud() const { return m_cloud; }
    bool installService() const { return m_installService; }
    bool uninstallService() const { return m_uninstallService; }
    bool startService() const { return m_startService; }
    const HostPort &listen() const { return m_listen; }
    const QString &storageDir() const { return m_storageDir; }
    const SslCertificateFileOptions &sslCertificateFileOptions() const { return m_sslCertificateFileOptions; }
    bool createAdmin() const { return m_createAdmin; }
    bool changePassword() const { return m_changePassword; }
    const QString &userName() const { return m_userName; }
    // "--password -" has it read from standard input: one line, without its line end.
    const QString &password() const { return m_password; }
    const HostPort &controlServer() const { return m_controlServer; }
    // Empty unless the operator trusts a control server certificate beyond the system's trust store.
    const QString &controlServerCaFile() const { return m_controlServerCaFile; }
    int idleTimeoutInSec() const { return m_idleTimeoutInSec; }
    int webApiSessionTimeout() const { return m_webApiSessionTimeout; }
    int mobileSessionTimeout() const { return m_mobileSessionTimeout; }
    const QString &testDataFillerConfig() const { return m_testDataFillerConfig; }
    const QString &webRootDir() const { return m_webRootDir; }
    bool allowCrashSimulation() const { return m_allowCrashSimulation; }
    // Empty unless given: the push sender's own default.
    const QUrl &pushTokenService() const { return m_pushTokenService; }
    const QString &logDir() const { return m_logDir; }

    // The installed service gets the private key password through its environment, never on its command
    // line; a service run without ssl-private-key-password takes it from this variable.
    static QString sslPrivateKeyPasswordVariable() { return QStringLiteral("TESMAR_SSL_PRIVATE_KEY_PASSWORD"); }
    // The storage directory when the command line names none.
    static QString defaultStorageDir() { return QStringLiteral("./storage"); }
    // What an account command's password may be, in plain words: the password validator's own refusals speak of
    // letters and strength, and a space or a weak password is easily taken for the fault.
    static QString passwordRule()
    {
        return QStringLiteral("A password is 1 to 128 printable ASCII characters (codes 33 to 126: the space is not "
                              "one of them); its strength is not checked.");
    }

private:
    bool m_cloud = false;
    bool m_installService = false;
    bool m_uninstallService = false;
    bool m_startService = false;
    HostPort m_listen;
    QString m_storageDir;
    SslCertificateFileOptions m_sslCertificateFileOptions;
    bool m_createAdmin = false;
    bool m_changePassword = false;
    QString m_userName;
    QString m_password;
    HostPort m_controlServer;
    QString m_controlServerCaFile;
    int m_idleTimeoutInSec = 0;
    int m_webApiSessionTimeout = 1800;
    int m_mobileSessionTimeout = 604800;
    QString m_testDataFillerConfig;
    QString m_webRootDir;
    bool m_allowCrashSimulation = false;
    QUrl m_pushTokenService;
    QString m_logDir;
};
