#pragma once

// A program that an end-to-end test talks to through its output lines (curl, the WebSocket client), run while the
// test's event loop keeps the framed clients going.

#include "e2e_client.h"
#include "test_timing.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// Killed when the test leaves early.
class PeerProcess
{
public:
    PeerProcess(const QString &program, const QStringList &arguments)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_standardOutput += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_standardError += m_process.readAllStandardError(); });
        m_process.start(program, arguments);
    }
    ~PeerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(waitCeilingMs(10000));
        }
    }
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // The complete output lines so far that start with the prefix.
    QStringList lines(const QString &prefix) const
    {
        QStringList found;
        const QStringList all = QString::fromUtf8(m_standardOutput).split(u'\n');
        for (qsizetype i = 0; i + 1 < all.size(); ++i) {
            if (all.at(i).startsWith(prefix))
                found.append(all.at(i));
        }
        return found;
    }
    // The first output line that starts with the prefix; empty when none came before the ceiling (stretched by
    // E2eClient::waitFor) or the program ended first.
    QString waitForLine(const QString &prefix, int ceilingMsec = E2eClient::WaitMsec)
    {
        E2eClient::waitFor([&] { return !lines(prefix).isEmpty() || m_process.state() == QProcess::NotRunning; },
                           ceilingMsec);
        const QStringList found = lines(prefix);
        return found.isEmpty() ? QString() : found.first();
    }
    bool waitForEnd(int ceilingMsec)
    {
        return E2eClient::waitFor([&] { return m_process.state() == QProcess::NotRunning; }, ceilingMsec);
    }
    bool succeeded() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }
    void write(const QByteArray &bytes) { m_process.write(bytes); }
    QByteArray standardOutput() const { return m_standardOutput; }
    std::string output() const { return (m_standardOutput + "\n--- stderr ---\n" + m_standardError).toStdString(); }

private:
    QProcess m_process;
    QByteArray m_standardOutput;
    QByteArray m_standardError;
};
