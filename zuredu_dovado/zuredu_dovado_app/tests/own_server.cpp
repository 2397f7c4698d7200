#include "own_server.h"

#include "database_lock.h"
#include "initial_data_filler.h"
#include "login_response.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <string>

OwnServer::OwnServer(const QString &storage)
    : m_storage(storage)
    , m_port(freeLocalPort())
{
}

OwnServer::~OwnServer()
{
    if (!m_process)
        return;
    if (m_process->isRunning())
        m_process->stop(SIGTERM);
    else
        reportUnaskedEnd();
}

void OwnServer::reportUnaskedEnd()
{
    // Ended while the test still talked to it (a crash, a sanitizer's report): what it printed says why, and a test
    // that fails for it would otherwise show only the answers that never came.
    if (m_isUp) {
        const ProcessResult result = m_process->waitForEnd();
        std::cerr << "The server ended without being asked to (" << (result.crashed ? "by a signal" : "exit code ")
                  << (result.crashed ? std::string() : std::to_string(result.exitCode)) << "); its last output:\n"
                  << result.output().right(16000).toStdString() << std::endl;
    }
    m_isUp = false;
}

QString OwnServer::storage() const
{
    return m_storage.isEmpty() ? m_dir.filePath(QStringLiteral("storage")) : m_storage;
}

QString OwnServer::database() const
{
    return DatabaseLock::databaseFilePath(storage());
}

bool OwnServer::start(const QStringList &extraArguments)
{
    // A port picked by another test's server at the same time ends this server at once ("already in use"): it
    // starts again on another. By then it may have made its database, which the next attempt would take for one of
    // an earlier run (and what the storage holds for that run's leftovers): the database is put back as it was.
    const QString databaseFile = database();
    const bool isDatabaseNew = !QFileInfo::exists(databaseFile)
        || (QFileInfo(databaseFile).size() == 0 && QFileInfo(databaseFile + QStringLiteral("-wal")).size() == 0);
    const bool hadDatabaseFile = QFileInfo::exists(databaseFile);
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1 && isDatabaseNew) {
            for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
                QFile::remove(databaseFile + suffix);
            QFile file(databaseFile);
            if (hadDatabaseFile)
                static_cast<void>(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            else
                file.remove();
        }
        m_process = std::make_unique<ServerProcess>(QStringList{QStringLiteral("--listen"),
                                                                QStringLiteral("127.0.0.1:%1").arg(m_port),
                                                                QStringLiteral("--storage-dir"), storage()}
                                                    + testCertificateArguments() + extraArguments);
        m_isUp = waitForTls(m_port, *m_process) && readAdminPassword();
        if (m_isUp || attempt == 3 || m_process->isRunning()
            || !m_process->output().contains(QStringLiteral("already in use")))
            return m_isUp;
        m_port = freeLocalPort();
    }
}

bool OwnServer::stop()
{
    if (!isRunning()) {
        reportUnaskedEnd();
        return false;
    }
    m_isUp = false;
    const ProcessResult result = m_process->stop(SIGTERM);
    m_lastOutput = result.output();
    return !result.crashed && result.exitCode == 0;
}

void OwnServer::kill()
{
    m_isUp = false;
    m_lastOutput = m_process->stop(SIGKILL).output();
}

ProcessResult OwnServer::waitForEnd()
{
    m_isUp = false;
    const ProcessResult result = m_process->waitForEnd();
    m_lastOutput = result.output();
    return result;
}

std::unique_ptr<E2eClient> OwnServer::loginAsAdmin()
{
    auto client = std::make_unique<E2eClient>(m_port);
    EXPECT_TRUE(client->waitForEncrypted());
    EXPECT_TRUE(client->handshake());
    EXPECT_EQ(client->login(QStringLiteral("admin"), m_adminPassword).status(), LoginResponseStatus::Success);
    return client;
}

bool OwnServer::readAdminPassword()
{
    if (!m_adminPassword.isEmpty())
        return true;
    QFile file(QDir(storage()).filePath(QLatin1String(InitialDataFiller::kAdminPasswordFileName)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_adminPassword = QString::fromUtf8(file.readAll()).trimmed();
    return !m_adminPassword.isEmpty();
}
