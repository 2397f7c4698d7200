#include "own_server.h"

#include "database_lock.h"
#include "initial_data_filler.h"
#include "login_response.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>


OwnServer::OwnServer(const QString &storage)
    : m_storage(storage)
    , m_port(freeLocalPort())
{
}

OwnServer::~OwnServer()
{
    if (m_process && m_process->isRunning())
        m_process->stop(SIGTERM);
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
    m_process = std::make_unique<ServerProcess>(QStringList{QStringLiteral("--listen"),
                                                            QStringLiteral("127.0.0.1:%1").arg(m_port),
                                                            QStringLiteral("--storage-dir"), storage()}
                                                + testCertificateArguments() + extraArguments);
    return waitForTls(m_port, *m_process) && readAdminPassword();
}

bool OwnServer::stop()
{
    if (!isRunning())
        return false;
    const ProcessResult result = m_process->stop(SIGTERM);
    m_lastOutput = result.output();
    return !result.crashed && result.exitCode == 0;
}

void OwnServer::kill()
{
    m_lastOutput = m_process->stop(SIGKILL).output();
}

ProcessResult OwnServer::waitForEnd()
{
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
