/*
 * Runs one mail transaction as a state machine driven by the server's replies. setState writes a
 * command and moves on to the matching waiting state; onNewSmtpLine checks the reply code and asks
 * for the next step. The first unexpected code ends the mail in Failed, whichever recipient or
 * step it belongs to.
 */
#include "smtp_mail_sender.h"

#include "smtp_socket.h"

#include <QUuid>

namespace email_kit_impl {

// The content is built before the first command because MAIL FROM has to announce eight-bit
// content. The socket's 8BITMIME flag must therefore be final by now, which holds once the session
// is ready. The reply signal is connected before anything is written.
SmtpMailSender::SmtpMailSender(SmtpSocket *socket, const MailMessageQueueItem &item, bool resetFirst,
                               QObject *parent)
    : QObject(parent), m_socket(socket), m_item(item)
{
    const QByteArray boundary = QUuid::createUuid().toRfc4122().toHex();
    m_content = buildMailContent(m_item.m_message, m_socket->isEightBitMimeSupported(),
                                 QDateTime::currentDateTime(), boundary);
    connect(m_socket, &SmtpSocket::newSmtpLine, this, &SmtpMailSender::onNewSmtpLine);
    setState(resetFirst ? SendingReset : SendingMailFrom);
}

// A sending state lasts only until its command is written: m_state already holds the waiting state
// when the bytes go out and when stateChanged is emitted. That also lets SendingRcptTo be
// requested for several recipients in a row without the equality check swallowing it.
void SmtpMailSender::setState(int state)
{
    if (m_state == state)
        return;
    m_state = state;

    switch (state) {
    case SendingReset:
        m_state = AwaitingResetReply;
        m_socket->send("RSET\r\n");
        break;
    case SendingMailFrom: {
        m_state = AwaitingMailFromReply;
        QByteArray command = "MAIL FROM:<" + m_item.m_message.m_from.m_address.toLatin1() + '>';
        if (m_content.m_isEightBit)
            command += " BODY=8BITMIME";
        m_socket->send(command + "\r\n");
        break;
    }
    case SendingRcptTo: {
        // The message needs at least one recipient, as index 0 is read before any comparison with
        // the list size.
        const EmailAddress &recipient = m_item.m_message.m_to.at(m_nextRecipientIndex++);
        m_state = AwaitingRcptToReply;
        m_socket->send("RCPT TO:<" + recipient.m_address.toLatin1() + ">\r\n");
        break;
    }
    case SendingData:
        m_state = AwaitingDataReply;
        m_socket->send("DATA\r\n");
        break;
    case SendingContent:
        m_state = AwaitingContentReply;
        // Nothing is appended here, so m_bytes must already contain whatever ends the content for
        // the server.
        m_socket->send(m_content.m_bytes);
        // The content is not needed again; a large one should not stay in memory until the reply.
        m_content = MailContent();
        break;
    case Sent:
    case Failed:
        break;
    default:
        return;
    }
    // The client may delete this object from inside the emission: nothing follows it.
    emit stateChanged();
}

void SmtpMailSender::onNewSmtpLine(const SmtpLine &line)
{
    if (!line.m_isLast)
        return;
    switch (m_state) {
    case AwaitingResetReply:
        if (line.m_code == 250) {
            setState(SendingMailFrom);
        } else {
            qInfo() << "SMTP Server RSET command failed, code:" << line.m_code;
            setState(Failed);
        }
        break;
    case AwaitingMailFromReply:
        if (line.m_code == 250) {
            setState(SendingRcptTo);
        } else {
            qInfo() << "SMTP Server MAIL FROM command failed, code:" << line.m_code;
            setState(Failed);
        }
        break;
    case AwaitingRcptToReply:
        // 251 (will forward) and 252 (cannot verify, will try) accept the recipient too.
        if (line.m_code == 250 || line.m_code == 251 || line.m_code == 252) {
            // The index was advanced when the command was sent. With two recipients the first
            // reply finds 1 < 2 and sends another RCPT TO; the second finds 2 < 2 false and goes
            // on to DATA.
            setState(m_nextRecipientIndex < m_item.m_message.m_to.size() ? SendingRcptTo : SendingData);
        } else {
            qInfo() << "SMTP Server RECEIPT TO command failed, code:" << line.m_code;
            setState(Failed);
        }
        break;
    case AwaitingDataReply:
        // 354 is the go-ahead for the content, not a completion; the mail counts as accepted only
        // with the 250 that follows it.
        if (line.m_code == 354) {
            setState(SendingContent);
        } else {
            qInfo() << "SMTP Server DATA command failed, code:" << line.m_code;
            setState(Failed);
        }
        break;
    case AwaitingContentReply:
        if (line.m_code == 250) {
            setState(Sent);
        } else {
            qInfo() << "SMTP Server CONTENT sending failed, code:" << line.m_code;
            setState(Failed);
        }
        break;
    default:
        break;
    }
}

} // namespace email_kit_impl
