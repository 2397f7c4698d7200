/*
 * Runs the Python mail servers as child processes and gives the tests event-loop helpers. A
 * started peer prints its port on standard output and from then on communicates through files in
 * its temporary folder, which the readers open afresh on each call, so a test can poll them while
 * the server runs. ReportRecorder and waitUntil keep the test thread's event loop turning, which
 * the client needs to make progress.
 */
#include "smtp_peer.h"

#include "openssl_tool.h"
#include "test_timing.h"

#include <QEventLoop>
#include <QTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

SmtpPeer::SmtpPeer() = default;

// The process has to be gone before the members are destroyed, as m_dir then removes the folder
// the script writes to. The wait is bounded, so a stuck process cannot hang the test run.
SmtpPeer::~SmtpPeer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(waitCeilingMs(30000));
    }
}

// The script's first output line must be "PORT " and a number: "PORT 2525" gives port 2525 from
// position 5 on.
bool SmtpPeer::start(const QString &script, const QStringList &arguments)
{
    // Python's error messages go straight to the test output, while standard output stays readable
    // here for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setWorkingDirectory(QStringLiteral(TESMAR_TEST_DATA_DIR));
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral(TESMAR_TEST_DATA_DIR "/") + script, QStringLiteral("--dir"), dir()}
                        + arguments);
    const QDeadlineTimer deadline(waitCeilingMs(30000));
    // A read may bring only part of the line, so the loop goes on until a full line is there, the
    // time is up or the wait fails, for instance because the script ended.
    while (!m_process.canReadLine() && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        ADD_FAILURE() << script.toStdString() << " did not start: " << line.toStdString();
        return false;
    }
    m_port = quint16(line.mid(5).toUInt());
    return true;
}

// Relies on the peer numbering its files from 1 without gaps: the first missing number ends the
// list.
QList<QJsonObject> SmtpPeer::mails() const
{
    QList<QJsonObject> result;
    for (int number = 1;; ++number) {
        QFile file(QDir(dir()).filePath(QStringLiteral("mail-%1.json").arg(number)));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        result.append(QJsonDocument::fromJson(file.readAll()).object());
    }
}

// The number counts from 1, as in the file names; a mail that does not exist gives an empty array.
QByteArray SmtpPeer::rawMail(int number) const
{
    QFile file(QDir(dir()).filePath(QStringLiteral("mail-%1.eml").arg(number)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList SmtpPeer::transcript() const
{
    QFile file(QDir(dir()).filePath(QStringLiteral("transcript.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    // Latin-1 maps each byte to one character, so a line with any bytes can be read.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<QJsonObject> SmtpPeer::events() const
{
    QList<QJsonObject> result;
    QFile file(QDir(dir()).filePath(QStringLiteral("events.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The line break at the end of the file leaves an empty last piece, which is no event.
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

// Makes the CA first, then the server's key and request, and signs the request with the CA; each
// step reads files of the one before, so the first failure ends it.
bool TestCertificates::make()
{
    // The tool works in its own temporary folder; the files are copied into ours.
    OpensslTool tool;
    if (!tool.makeSelfSigned(QStringLiteral("ca"), QStringLiteral("ec:P-256")))
        return false;
    if (!tool.run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                   "server.key", "-subj", "/CN=localhost", "-out", "server.csr"}))
        return false;
    QFile extensions(tool.path(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    // Clients compare the host they connect to with these entries, so both forms used by the tests
    // are listed.
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    // Closing writes the buffered text out before openssl reads the file.
    extensions.close();
    if (!tool.run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.plain.key", "-set_serial", "9",
                   "-days", "30", "-extfile", "server.ext", "-out", "server.pem"}))
        return false;
    for (const QString &name : {QStringLiteral("server.pem"), QStringLiteral("server.key"), QStringLiteral("ca.pem")}) {
        QFile target(m_dir.filePath(name));
        if (!target.open(QIODevice::WriteOnly))
            return false;
        target.write(tool.read(name));
    }
    return true;
}

QList<QSslCertificate> TestCertificates::caCertificates() const
{
    return QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("ca.pem")));
}

ReportRecorder::ReportRecorder(SmtpClient *client)
{
    // With the client as context the connection ends with the client. The lambda writes into this
    // recorder, which must therefore outlive the client or at least its last signal.
    QObject::connect(client, &SmtpClient::mailMessageSendingFinished, client,
                     [this](const QString &mailTag, const SmtpClientError &error) {
                         m_reports.append({mailTag, error});
                     });
}

bool ReportRecorder::waitFor(int count, int timeoutMs)
{
    // More reports than asked for also end the wait, so callers compare the full list afterwards.
    return waitUntil([this, count] { return m_reports.size() >= count; }, timeoutMs);
}

// The condition is tested before the deadline, so one that already holds returns at once, and one
// that comes true in the last round still counts.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(waitCeilingMs(timeoutMs));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        // Ends the nested loop after 10 ms so the condition is tested again; the client's socket
        // and timer events are handled meanwhile.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// An empty list of recipients gives a message without any, which the refusal test depends on.
EmailMessage testMessage(const QStringList &recipients, const QString &subject, const QString &body)
{
    QList<EmailAddress> to;
    for (const QString &recipient : recipients)
        to.append(EmailAddress(recipient, QStringLiteral("Recipient")));
    return EmailMessage(EmailAddress(QStringLiteral("sender@example.com"), QStringLiteral("Sender")), to, subject,
                        body, EmailMessage::PlainText);
}
