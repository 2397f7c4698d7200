#pragma once

#include "email_message.h"
#include "smtp_client_config.h"
#include "smtp_client_error.h"

#include <QObject>

// One asynchronous SMTP client: it connects to its mail server as soon as it exists, sends the mails handed to
// send() one after another over that connection and reports each accepted mail exactly once through
// mailMessageSendingFinished, always on a later turn of the event loop. Lives on the thread that created it.
//
// Mails still waiting when the client is destroyed go to the backup file "<session name>.mail.backup" (readable by
// its owner only) and are sent, with empty tags, by the next client created with the same session name; an empty
// session name keeps no backup.
class SmtpClient : public QObject
{
    Q_OBJECT

public:
    static SmtpClient *create(const SmtpClientConfig &config, const QString &sessionName, QObject *parent);

    virtual const SmtpClientConfig &config() const = 0;
    virtual const QString &sessionName() const = 0;
    // False (nothing queued, nothing reported) for a null message or configuration, a message without recipients
    // or with an address that isValidMailbox refuses. True otherwise: the mail is queued and will be reported.
    virtual bool send(const EmailMessage &message, const QString &mailTag) = 0;

signals:
    void mailMessageSendingFinished(const QString &mailTag, const SmtpClientError &error);

protected:
    explicit SmtpClient(QObject *parent) : QObject(parent) {}
};
