/*
 * Runs a Python mail peer as a child process and reads back the files it leaves in a temporary
 * folder. The constructor starts the peer and learns its port from its first output line. The
 * reading methods open the files anew on each call and don't wait, so a caller expecting a mail
 * must wait for it first.
 */
#include "e2e_mail_server.h"

#include "e2e_client.h"
#include "test_timing.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

E2eMailServer::E2eMailServer(const QString &script, const QStringList &arguments)
{
    // Connected before the start, so that messages from a failing start are kept too.
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_standardError += m_process.readAllStandardError(); });
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral(TESMAR_SOURCE_DIR "/email_kit/tests/") + script, QStringLiteral("--dir"),
                                m_dir.path()}
                        + arguments);
    E2eClient::waitFor([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; });
    const QByteArray line = m_process.readLine().trimmed();
    // "PORT 2525" gives 2525. Any other line, or none, leaves the port at 0.
    if (line.startsWith("PORT "))
        m_port = quint16(line.mid(5).toUInt());
}

E2eMailServer::~E2eMailServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waits for the killed peer to end before the members, its folder among them, are
        // destroyed.
        m_process.waitForFinished(waitCeilingMs(10000));
    }
}

QList<QJsonObject> E2eMailServer::mails() const
{
    QList<QJsonObject> found;
    // Numbers run from 1 without gaps; the first file that can't be opened ends the list.
    for (int number = 1;; ++number) {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("mail-%1.json").arg(number)));
        if (!file.open(QIODevice::ReadOnly))
            return found;
        found.append(QJsonDocument::fromJson(file.readAll()).object());
    }
}

QList<QJsonObject> E2eMailServer::mailsTo(const QString &recipient) const
{
    QList<QJsonObject> found;
    for (QJsonObject mail : mails()) {
        if (!mail.value(QStringLiteral("rcptTos")).toArray().contains(recipient))
            continue;
        QByteArray text;
        // Each part is decoded by itself, and the bytes are joined without a separator before
        // being read as UTF-8.
        for (const QJsonValue part : mail.value(QStringLiteral("parts")).toArray())
            text += QByteArray::fromBase64(part.toObject().value(QStringLiteral("payload")).toString().toLatin1());
        mail.insert(QStringLiteral("text"), QString::fromUtf8(text));
        found.append(mail);
    }
    return found;
}

QByteArray E2eMailServer::rawMail(int number) const
{
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("mail-%1.eml").arg(number)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList E2eMailServer::transcript() const
{
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("transcript.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
