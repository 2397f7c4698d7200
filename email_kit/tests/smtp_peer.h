#pragma once

#include "smtp_client.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QStringList>
#include <QTemporaryDir>

// A mail server for the client's tests: one of the Python peers of this folder (smtp_sink.py, aiosmtpd; or
// smtp_script.py, the scripted failures) listening on 127.0.0.1 in a temporary folder, stopped with the object.
class SmtpPeer
{
public:
    SmtpPeer();
    ~SmtpPeer();

    // Starts the script with the arguments (--dir is added) and waits for its port; fails the test otherwise.
    bool start(const QString &script, const QStringList &arguments);

    quint16 port() const { return m_port; }
    QString dir() const { return m_dir.path(); }

    // The summaries of the mails received so far, in order (see mail_summary.py), and the raw bytes of one.
    QList<QJsonObject> mails() const;
    QByteArray rawMail(int number) const;
    // smtp_script.py: every line received, as "<connection> <line>"; smtp_sink.py: the logins, as JSON lines.
    QStringList transcript() const;
    QList<QJsonObject> events() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// A CA and a server certificate for 127.0.0.1 and localhost signed by it, made with the openssl command.
class TestCertificates
{
public:
    bool make();

    QString certificatePath() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QString keyPath() const { return m_dir.filePath(QStringLiteral("server.key")); }
    QList<QSslCertificate> caCertificates() const;

private:
    QTemporaryDir m_dir;
};

// Collects what a client reports.
class ReportRecorder
{
public:
    explicit ReportRecorder(SmtpClient *client);

    // Runs the event loop until count reports arrived or the time is up; true when they arrived.
    bool waitFor(int count, int timeoutMs = 30000);

    QList<QPair<QString, SmtpClientError>> m_reports;
};

// Runs the event loop until the condition holds or the time is up. The time is a ceiling for a quick machine,
// stretched by the test time factor.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000);

// A plain-text message from sender@example.com to the given addresses.
EmailMessage testMessage(const QStringList &recipients, const QString &subject = QStringLiteral("Subject"),
                         const QString &body = QStringLiteral("Body"));
