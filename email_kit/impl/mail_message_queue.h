#pragma once

#include "email_message.h"

#include <QList>
#include <QString>

// One mail waiting in a client's queue, with the caller's tag.
class MailMessageQueueItem
{
public:
    MailMessageQueueItem() = default;
    MailMessageQueueItem(const EmailMessage &message, const QString &mailTag)
        : m_isNull(false), m_message(message), m_mailTag(mailTag)
    {
    }

    bool m_isNull = true;
    EmailMessage m_message;
    QString m_mailTag;
    // Sendings of this mail that a broken connection cut short; kept in memory only.
    int m_interruptions = 0;
};

namespace email_kit_impl {

// New mails at the end, sending from the head, an interrupted mail back at the head.
using MailMessageQueue = QList<MailMessageQueueItem>;

} // namespace email_kit_impl
