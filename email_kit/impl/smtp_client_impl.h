#pragma once

#include "mail_message_queue.h"
#include "smtp_client.h"

#include <optional>

namespace email_kit_impl {

class SmtpMailSender;
class SmtpSocket;

// The queue behind SmtpClient: whenever the connection has a ready session and no mail is in progress, the head
// mail goes to a new SmtpMailSender. A mail cut by a broken connection goes back to the head; after a failure
// that is not retried, or once the connection attempts are used up, every waiting mail is reported with it.
class SmtpClientImpl : public SmtpClient
{
    Q_OBJECT

public:
    SmtpClientImpl(const SmtpClientConfig &config, const QString &sessionName, QObject *parent);
    ~SmtpClientImpl() override;

    const SmtpClientConfig &config() const override { return m_config; }
    const QString &sessionName() const override { return m_sessionName; }
    bool send(const EmailMessage &message, const QString &mailTag) override;

    // For tests: the connection.
    SmtpSocket *socket() const { return m_socket; }

private:
    void startNextMail();
    void onSocketStateChanged();
    void onMailSenderStateChanged();
    void dropMailSender();
    // Reports and drops every waiting mail; false when a receiver destroyed this client meanwhile.
    bool failQueue(const SmtpClientError &error);

    SmtpClientConfig m_config;
    QString m_sessionName;
    MailMessageQueue m_queue;
    MailMessageQueueItem m_currentItem;
    SmtpSocket *m_socket;
    SmtpMailSender *m_mailSender = nullptr;
    // The last mail of this session failed midway: the next one starts with RSET.
    bool m_needsReset = false;
    // Set by a failure that ends all connecting: later mails are reported with it at once.
    std::optional<SmtpClientError> m_finalError;
};

} // namespace email_kit_impl
