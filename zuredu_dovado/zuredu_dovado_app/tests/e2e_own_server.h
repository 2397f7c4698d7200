#pragma once

#include "database_lock.h"
#include "e2e_client.h"
#include "initial_data_filler.h"
#include "process_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

// A server program of a test's own, on its own storage folder and port, which the test stops and starts again.
// Only the administrator is used: its password is in the file the first start writes.
class OwnServer
{
public:
    OwnServer()
        : m_port(freeLocalPort())
    {
    }
    ~OwnServer()
    {
        if (m_process && m_process->isRunning())
            m_process->stop(SIGTERM);
    }

    QString storage() const { return m_dir.filePath(QStringLiteral("storage")); }
    QString database() const { return DatabaseLock::databaseFilePath(storage()); }
    QString attachmentsDir() const { return storage() + QStringLiteral("/attachments"); }
    QString output() { return m_process ? m_process->output() : QString(); }

    // Starts the program with the tests' certificate and waits until it answers a TLS handshake; false when it does
    // not come up.
    bool start()
    {
        m_process = std::make_unique<ServerProcess>(QStringList{QStringLiteral("--listen"),
                                                                QStringLiteral("127.0.0.1:%1").arg(m_port),
                                                                QStringLiteral("--storage-dir"), storage()}
                                                    + testCertificateArguments());
        return waitForTls(m_port, *m_process) && readAdminPassword();
    }

    // A normal shut-down; true when the program ended with exit code 0, false also when it was not running.
    bool stop()
    {
        if (!m_process || !m_process->isRunning())
            return false;
        const ProcessResult result = m_process->stop(SIGTERM);
        m_lastOutput = result.output();
        return !result.crashed && result.exitCode == 0;
    }
    const QString &lastOutput() const { return m_lastOutput; }

    std::unique_ptr<E2eClient> loginAsAdmin()
    {
        auto client = std::make_unique<E2eClient>(m_port);
        EXPECT_TRUE(client->waitForEncrypted());
        EXPECT_TRUE(client->handshake());
        EXPECT_EQ(client->login(QStringLiteral("admin"), m_adminPassword).status(), LoginResponseStatus::Success);
        return client;
    }

    quint16 port() const { return m_port; }
    const QString &adminPassword() const { return m_adminPassword; }

private:
    bool readAdminPassword()
    {
        if (!m_adminPassword.isEmpty())
            return true;
        QFile file(QDir(storage()).filePath(QLatin1String(InitialDataFiller::kAdminPasswordFileName)));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_adminPassword = QString::fromUtf8(file.readAll()).trimmed();
        return !m_adminPassword.isEmpty();
    }

    QTemporaryDir m_dir;
    quint16 m_port;
    std::unique_ptr<ServerProcess> m_process;
    QString m_adminPassword;
    QString m_lastOutput;
};
