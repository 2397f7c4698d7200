#pragma once

#include "mail_content.h"
#include "mail_message_queue.h"
#include "smtp_line_reader.h"

#include <QObject>

namespace email_kit_impl {

class SmtpSocket;

// Carries one mail over an established session: (RSET,) MAIL FROM, RCPT TO for each recipient, DATA and the
// content, each after the expected reply to the one before. Ends in Sent or Failed and does nothing afterwards.
class SmtpMailSender : public QObject
{
    Q_OBJECT

public:
    enum State {
        Idle = 0,
        SendingMailFrom = 1,
        AwaitingMailFromReply = 2,
        SendingRcptTo = 3,
        AwaitingRcptToReply = 4,
        SendingData = 5,
        AwaitingDataReply = 6,
        SendingContent = 7,
        AwaitingContentReply = 8,
        Sent = 9,
        Failed = 10,
        SendingReset = 11,
        AwaitingResetReply = 12,
    };

    // Writes the first command at once: RSET when resetFirst (the session's last transaction failed midway,
    // so the server may still hold its sender or recipients), else MAIL FROM.
    SmtpMailSender(SmtpSocket *socket, const MailMessageQueueItem &item, bool resetFirst, QObject *parent);

    int state() const { return m_state; }

signals:
    void stateChanged();

public slots:
    void onNewSmtpLine(const email_kit_impl::SmtpLine &line);
    void setState(int state);

private:
    SmtpSocket *m_socket;
    int m_state = Idle;
    MailMessageQueueItem m_item;
    int m_nextRecipientIndex = 0;
    MailContent m_content;
};

} // namespace email_kit_impl
