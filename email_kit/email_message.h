#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A mailbox: the address of MAIL FROM / RCPT TO and the display name of the From and To headers.
class EmailAddress
{
public:
    EmailAddress() = default;
    EmailAddress(const QString &address, const QString &name);

    // An address the client sends: an RFC 5321 mailbox (local part, "@", domain or address literal) of at most
    // 254 characters, without spaces, control characters or angle brackets, so that it can never end or extend
    // the command line it is written into.
    static bool isValidMailbox(const QString &address);

    bool m_isNull = true;
    QString m_address;
    QString m_name;
};

// A file carried by a message. Null (every field empty) unless both the data and the file name are given.
class EmailAttachment
{
public:
    EmailAttachment() = default;
    // An empty content type becomes "application/octet-stream".
    EmailAttachment(const QByteArray &data, const QString &fileName, const QString &contentType);

    bool m_isNull = true;
    QString m_contentType;
    QString m_fileName;
    QByteArray m_data;
};

class EmailMessage
{
public:
    enum BodyType { PlainText = 0, Html = 1 };

    EmailMessage() = default;
    EmailMessage(const EmailAddress &from, const QList<EmailAddress> &to, const QString &subject, const QString &body,
                 int bodyType);

    // Appended unchanged, null or not: any attachment, even a null one, makes the message multipart.
    void addAttachment(const EmailAttachment &attachment);

    bool m_isNull = true;
    EmailAddress m_from;
    QList<EmailAddress> m_to;
    QString m_subject;
    QString m_body;
    int m_bodyType = PlainText;
    QList<EmailAttachment> m_attachments;
};
