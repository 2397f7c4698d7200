#pragma once

// A mail server for the end-to-end cases: one of the e-mail library's Python peers (smtp_sink.py, aiosmtpd; or
// smtp_script.py, the scripted and hostile ones) on 127.0.0.1, keeping each mail it takes in its temporary folder as
// mail-<n>.eml and mail-<n>.json (what Python's own parser reads in it) before it answers the mail's data; killed when
// the object goes.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

class E2eMailServer
{
public:
    // script: the file name in the e-mail library's tests folder; arguments besides --dir.
    E2eMailServer(const QString &script, const QStringList &arguments);
    ~E2eMailServer();
    E2eMailServer(const E2eMailServer &) = delete;
    E2eMailServer &operator=(const E2eMailServer &) = delete;

    // 0 when the peer did not start.
    quint16 port() const { return m_port; }
    // What the peer wrote to its standard error, for failure messages.
    std::string errors() const { return m_standardError.toStdString(); }

    // The summaries of the mails taken so far, in order.
    QList<QJsonObject> mails() const;
    // Those whose envelope names the recipient, each with its text parts decoded as "text".
    QList<QJsonObject> mailsTo(const QString &recipient) const;
    // The bytes of the mail numbered from 1.
    QByteArray rawMail(int number) const;
    // smtp_script.py: every line received, as "<connection> <line>", and its notes in angle brackets.
    QStringList transcript() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_standardError;
};
