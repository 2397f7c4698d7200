#pragma once

#include "mail_message_queue.h"

#include <QString>

namespace email_kit_impl {

// Keeps the mails a client still had waiting at its end in "<session name>.mail.backup" (one ArgList: per mail
// the sender's address and name, the recipients, subject, body, body type and attachments), so that the next
// client of that session sends them. The file is replaced atomically and readable by its owner only; its bytes
// never reach a log, as they hold the mails.
class MailMessageQueueBackupper
{
public:
    static QString backupFilePath(const QString &sessionName);

    // Nothing for an empty queue or session name; problems are logged.
    static void backup(const QString &sessionName, const MailMessageQueue &queue);
    // The saved mails with empty tags, the file removed; empty on every problem (the file then stays, except
    // when it could be read but not removed: its mails are then dropped so that none goes out twice).
    static MailMessageQueue restore(const QString &sessionName);
};

} // namespace email_kit_impl
