/*
 * Sends queued mails one at a time over a single connection. send checks a mail and queues it;
 * startNextMail moves the head into m_currentItem and gives it to a mail sender once the socket is
 * ready. The sender's outcome arrives in onMailSenderStateChanged, and changes of the connection
 * in onSocketStateChanged, which puts an interrupted mail back at the head. A slot connected to
 * the result signal may delete the client, so code that goes on after emitting checks a QPointer
 * first.
 */
#include "smtp_client_impl.h"

#include "mail_message_queue_backupper.h"
#include "smtp_mail_sender.h"
#include "smtp_socket.h"

#include <QPointer>

SmtpClient *SmtpClient::create(const SmtpClientConfig &config, const QString &sessionName, QObject *parent)
{
    return new email_kit_impl::SmtpClientImpl(config, sessionName, parent);
}

namespace email_kit_impl {

SmtpClientImpl::SmtpClientImpl(const SmtpClientConfig &config, const QString &sessionName, QObject *parent)
    : SmtpClient(parent), m_config(config), m_sessionName(sessionName), m_socket(new SmtpSocket(config, this))
{
    // Restored mails stand ahead of those added by send and start when the socket is ready.
    m_queue = MailMessageQueueBackupper::restore(m_sessionName);
    connect(m_socket, &SmtpSocket::stateChanged, this, &SmtpClientImpl::onSocketStateChanged);
}

SmtpClientImpl::~SmtpClientImpl()
{
    // Saves the waiting mails only; the one being sent has already left m_queue.
    MailMessageQueueBackupper::backup(m_sessionName, m_queue);
    if (m_mailSender) {
        // The sender works on the socket, so it is deleted before the socket is.
        m_mailSender->disconnect(this);
        delete m_mailSender;
        m_mailSender = nullptr;
    }
    // The connection says goodbye while this object is still whole, and reports to nobody.
    m_socket->disconnect(this);
    delete m_socket;
}

bool SmtpClientImpl::send(const EmailMessage &message, const QString &mailTag)
{
    // False means the mail was not taken, and no signal follows for it.
    if (message.m_isNull) {
        qWarning() << "Mail message is null";
        return false;
    }
    if (m_config.m_isNull) {
        qCritical() << "SMTP config is is null";
        return false;
    }
    if (message.m_to.isEmpty()) {
        qWarning() << "Mail message has no recipients";
        return false;
    }
    bool isValid = EmailAddress::isValidMailbox(message.m_from.m_address);
    // One invalid recipient refuses the mail for all of them.
    for (const EmailAddress &recipient : message.m_to)
        isValid = isValid && EmailAddress::isValidMailbox(recipient.m_address);
    if (!isValid) {
        qWarning() << "Mail message has an invalid address";
        return false;
    }

    // After a permanent failure the mail is accepted but fails at once. The queued call lets send
    // return before the signal arrives, and is dropped if the client is destroyed first.
    if (m_finalError) {
        const SmtpClientError error = *m_finalError;
        QMetaObject::invokeMethod(
            this, [this, mailTag, error] { emit mailMessageSendingFinished(mailTag, error); },
            Qt::QueuedConnection);
        return true;
    }
    m_queue.append(MailMessageQueueItem(message, mailTag));
    m_socket->wakeUp();
    // Starts the mail now if the socket is already ready; otherwise it does nothing, and the
    // change to Ready calls it again.
    startNextMail();
    return true;
}

void SmtpClientImpl::startNextMail()
{
    // These conditions make the call harmless at any moment and keep it to one sender at a time.
    if (m_socket->state() != SmtpSocket::Ready || m_mailSender || m_queue.isEmpty())
        return;
    m_currentItem = m_queue.takeFirst();
    // The flag is used up by one sender; it tells it to clear what a failed mail left on this
    // connection.
    const bool resetFirst = m_needsReset;
    m_needsReset = false;
    m_mailSender = new SmtpMailSender(m_socket, m_currentItem, resetFirst, this);
    connect(m_mailSender, &SmtpMailSender::stateChanged, this, &SmtpClientImpl::onMailSenderStateChanged);
}

void SmtpClientImpl::dropMailSender()
{
    m_mailSender->disconnect(this);
    // Deletion is deferred, so the old sender must stop hearing the socket now, or it could react
    // alongside its successor.
    disconnect(m_socket, nullptr, m_mailSender, nullptr);
    // This can run inside the sender's own signal, where deleting it directly would destroy an
    // object still in use.
    m_mailSender->deleteLater();
    m_mailSender = nullptr;
    m_currentItem = MailMessageQueueItem();
}

void SmtpClientImpl::onMailSenderStateChanged()
{
    const int state = m_mailSender->state();
    if (state != SmtpMailSender::Sent && state != SmtpMailSender::Failed)
        return;
    // Copied first, because dropMailSender clears m_currentItem.
    const QString mailTag = m_currentItem.m_mailTag;
    dropMailSender();
    if (state == SmtpMailSender::Failed)
        m_needsReset = true;
    const QPointer<SmtpClientImpl> self(this);
    emit mailMessageSendingFinished(mailTag,
                                    state == SmtpMailSender::Sent ? SmtpClientError::NoError
                                                                  : SmtpClientError::SmtpServerError);
    if (self)
        startNextMail();
}

bool SmtpClientImpl::failQueue(const SmtpClientError &error)
{
    // The queue is emptied before any signal, so a slot that calls send adds to a new queue and
    // does not disturb this loop.
    const MailMessageQueue queue = std::exchange(m_queue, MailMessageQueue());
    const QPointer<SmtpClientImpl> self(this);
    for (const MailMessageQueueItem &item : queue) {
        emit mailMessageSendingFinished(item.m_mailTag, error);
        if (!self)
            return false;
    }
    return true;
}

void SmtpClientImpl::onSocketStateChanged()
{
    if (m_socket->state() == SmtpSocket::Ready) {
        startNextMail();
        return;
    }
    // A reset concerns only the connection on which a mail failed, and that one is no longer
    // ready.
    m_needsReset = false;
    if (m_mailSender) {
        // A mail already sent is not put back, or it would go out twice.
        if (m_mailSender->state() != SmtpMailSender::Sent) {
            MailMessageQueueItem item = m_currentItem;
            ++item.m_interruptions;
            m_queue.prepend(item);
        }
        dropMailSender();
    }
    if (m_socket->state() != SmtpSocket::Disconnected)
        return;

    const SmtpSocketFailure &failure = m_socket->failure();
    // A permanent failure is remembered, so that later calls of send fail as well.
    if (!failure.isRecoverable()) {
        m_finalError = failure.toSmtpClientError();
        failQueue(*m_finalError);
        return;
    }
    // While the socket rests, the waiting mails fail, but nothing is remembered, so a later send
    // can try again.
    if (m_socket->isResting()) {
        failQueue(SmtpClientError::ConnectionError);
        return;
    }
    // A mail whose sending broke again and again is given up, so that no mail keeps a client busy for ever.
    if (!m_queue.isEmpty() && m_queue.first().m_interruptions >= m_config.m_maxFailedAttempts) {
        // With a limit of 3, the third broken connection raises the count to 3 and the mail is
        // dropped; after the first two it stays at the head for another try.
        const QString mailTag = m_queue.takeFirst().m_mailTag;
        qWarning() << "Mail given up after" << m_config.m_maxFailedAttempts << "broken connections";
        // No member is used after this signal, so no check for deletion is needed.
        emit mailMessageSendingFinished(mailTag, SmtpClientError::ConnectionError);
    }
}

} // namespace email_kit_impl
