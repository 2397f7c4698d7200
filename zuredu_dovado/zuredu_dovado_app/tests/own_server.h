#pragma once

// A server program of a test's own, on its own storage folder and port, which the test stops (or kills) and starts
// again on the same storage. Only the administrator is used: its password is in the file the first start writes.

#include "e2e_client.h"
#include "process_helpers.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class OwnServer
{
public:
    // storage: the storage folder, empty for one in a temporary folder of its own.
    explicit OwnServer(const QString &storage = QString());
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    QString storage() const;
    QString database() const;
    QString attachmentsDir() const { return storage() + QStringLiteral("/attachments"); }
    QString output() { return m_process ? m_process->output() : QString(); }
    bool isRunning() const { return m_process && m_process->isRunning(); }
    qint64 processId() const { return m_process ? m_process->processId() : -1; }

    // Starts the program with the tests' certificate and the given options besides, and waits until it answers a
    // TLS handshake; false when it does not come up.
    bool start(const QStringList &extraArguments = {});
    // A normal shut-down; true when the program ended with exit code 0, false also when it was not running.
    bool stop();
    // Ends the program at once, as a crash or a power cut would (SIGKILL): nothing of its shut-down runs.
    void kill();
    // Waits for an end that comes without a signal.
    ProcessResult waitForEnd();
    const QString &lastOutput() const { return m_lastOutput; }

    std::unique_ptr<E2eClient> loginAsAdmin();

    quint16 port() const { return m_port; }
    const QString &adminPassword() const { return m_adminPassword; }
    // The administrator's password where the storage has no file of it (a storage restored from a backup).
    void setAdminPassword(const QString &password) { m_adminPassword = password; }

private:
    bool readAdminPassword();
    void reportUnaskedEnd();

    QTemporaryDir m_dir;
    QString m_storage;
    quint16 m_port;
    std::unique_ptr<ServerProcess> m_process;
    QString m_adminPassword;
    QString m_lastOutput;
    // Started, and not stopped, killed or waited for since.
    bool m_isUp = false;
};
