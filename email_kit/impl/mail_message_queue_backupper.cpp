/*
 * Saves a queue of mails as nested argument lists and reads it back. backup turns each mail into a
 * list with messageToArgList, and restore rebuilds it with messageFromArgList, so the two must
 * agree on the position and type of each field. Tags and interruption counts are not written; a
 * restored mail starts with an empty tag and a count of zero. Restoring consumes the file: the
 * mails are handed over only once it is gone.
 */
#include "mail_message_queue_backupper.h"

#include "arg_list.h"

#include <QFile>
#include <QSaveFile>

namespace email_kit_impl {

namespace {

// The fields take positions 0 to 6 and are read back by number. After a change of order or type,
// files already on disk would be refused or misread.
ArgList messageToArgList(const EmailMessage &message)
{
    ArgList recipients;
    for (const EmailAddress &recipient : message.m_to) {
        ArgList address;
        address.appendString(recipient.m_address);
        address.appendString(recipient.m_name);
        recipients.appendArgList(address);
    }
    ArgList attachments;
    for (const EmailAttachment &attachment : message.m_attachments) {
        ArgList file;
        file.appendString(attachment.m_contentType);
        file.appendString(attachment.m_fileName);
        file.appendByteArray(attachment.m_data);
        attachments.appendArgList(file);
    }
    ArgList args;
    args.appendString(message.m_from.m_address);
    args.appendString(message.m_from.m_name);
    args.appendArgList(recipients);
    args.appendString(message.m_subject);
    args.appendString(message.m_body);
    args.appendInt8(static_cast<qint8>(message.m_bodyType));
    args.appendArgList(attachments);
    return args;
}

// Writes to *message only after every field has been read, so a false result leaves it untouched.
bool messageFromArgList(const ArgList &args, EmailMessage *message)
{
    QString fromAddress, fromName, subject, body;
    ArgList recipientList, attachmentList;
    qint8 bodyType = 0;
    if (!args.getString(0, &fromAddress) || !args.getString(1, &fromName) || !args.getArgList(2, &recipientList)
        || !args.getString(3, &subject) || !args.getString(4, &body) || !args.getInt8(5, &bodyType)
        || !args.getArgList(6, &attachmentList))
        return false;

    QList<EmailAddress> recipients;
    for (qsizetype i = 0; i < recipientList.size(); ++i) {
        ArgList address;
        QString text, name;
        // One unreadable recipient rejects the whole mail instead of sending it to fewer people.
        if (!recipientList.getArgList(i, &address) || !address.getString(0, &text) || !address.getString(1, &name))
            return false;
        recipients.append(EmailAddress(text, name));
    }
    QList<EmailAttachment> attachments;
    for (qsizetype i = 0; i < attachmentList.size(); ++i) {
        ArgList file;
        QString contentType, fileName;
        QByteArray data;
        if (!attachmentList.getArgList(i, &file) || !file.getString(0, &contentType) || !file.getString(1, &fileName)
            || !file.getByteArray(2, &data))
            return false;
        // The null flag is not stored. An attachment saved with empty data or name becomes null
        // again through the constructor.
        attachments.append(EmailAttachment(data, fileName, contentType));
    }
    *message = EmailMessage(EmailAddress(fromAddress, fromName), recipients, subject, body, bodyType);
    for (const EmailAttachment &attachment : attachments)
        message->addAttachment(attachment);
    return true;
}

} // namespace

QString MailMessageQueueBackupper::backupFilePath(const QString &sessionName)
{
    // A session name without a directory puts the file in the working directory: "jobs" becomes
    // "jobs.mail.backup" there.
    return sessionName + QStringLiteral(".mail.backup");
}

void MailMessageQueueBackupper::backup(const QString &sessionName, const MailMessageQueue &queue)
{
    // An empty queue does not clear an existing file; it returns before the file is touched.
    if (queue.isEmpty() || sessionName.isEmpty())
        return;
    const QString path = backupFilePath(sessionName);
    ArgList root;
    for (const MailMessageQueueItem &item : queue)
        root.appendArgList(messageToArgList(item.m_message));

    // Written beside the target and renamed over it: a crash leaves the old file or the new one, never half.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << "Failed to create SMTP backup file:" << path;
        return;
    }
    // Access is restricted before the first byte is written, so the mails are not exposed to other
    // users in the meantime.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCritical().noquote() << "Failed to restrict SMTP backup file:" << path;
        // Discards the temporary file; an earlier backup under the target name remains.
        file.cancelWriting();
        return;
    }
    qInfo().noquote() << "Backupping" << queue.size() << "messages for session:" << sessionName;
    // The result is not tested here because commit() also fails after an earlier write error.
    file.write(root.toByteArray());
    if (!file.commit())
        qCritical().noquote() << "Failed to write SMTP backup file:" << path << file.errorString();
}

MailMessageQueue MailMessageQueueBackupper::restore(const QString &sessionName)
{
    if (sessionName.isEmpty())
        return MailMessageQueue();
    const QString path = backupFilePath(sessionName);
    QFile file(path);
    // A missing file is the normal case of a session that left nothing behind, so it is not
    // logged.
    if (!file.exists())
        return MailMessageQueue();
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "Failed to open SMTP backup file:" << path;
        return MailMessageQueue();
    }
    const QByteArray bytes = file.readAll();
    // Closed before the removal below, since some platforms refuse to delete an open file.
    file.close();

    ArgList root;
    MailMessageQueue queue;
    bool isValid = ArgList::fromByteArray(bytes, &root);
    // The loop stops at the first mail that cannot be read, as isValid is part of its condition.
    for (qsizetype i = 0; isValid && i < root.size(); ++i) {
        ArgList args;
        EmailMessage message;
        isValid = root.getArgList(i, &args) && messageFromArgList(args, &message);
        if (isValid)
            queue.append(MailMessageQueueItem(message, QString()));
    }
    // All or nothing: mails read before the bad one are not returned either, as the file that
    // stays still contains them.
    if (!isValid) {
        qCritical().noquote() << "Failed to parse serialized SMTP backup:" << path << "of" << bytes.size()
                              << "bytes";
        return MailMessageQueue();
    }
    if (!QFile::remove(path)) {
        qCritical().noquote() << "Failed to remove SMTP backup:" << path;
        return MailMessageQueue();
    }
    qInfo().noquote() << "Restored" << queue.size() << "messages from previous session:" << sessionName;
    return queue;
}

} // namespace email_kit_impl
