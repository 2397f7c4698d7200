#pragma once

#include "email_message.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace email_kit_impl {

// The Date header value: "Mon, 2 Jan 2006 15:04:05 +0100" in English whatever the locale.
QString formatMailDate(const QDateTime &dateTime);

// The text as RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters and cut only between whole
// characters, joined by separator.
QByteArray encodeMimeWords(const QString &text, const QByteArray &separator);

// The Content-Transfer-Encodings a text part gets.
QByteArray encodeQuotedPrintable(const QByteArray &bytes);
// Base64 in lines of 76 characters, each ending in CR LF.
QByteArray encodeBase64Lines(const QByteArray &bytes);

// Doubles the dot that starts a line, so that no line of the content reads as the end of the data.
QByteArray dotStuff(const QByteArray &content);

// The DATA content of a message, dot-stuffed and ending with the end-of-data line. Lines end in CR LF and none
// is longer than 998 bytes (only the header parameters a caller makes extremely long can exceed that); 8-bit
// bytes appear only when eightBitAllowed. boundary is used when the message has attachments.
struct MailContent {
    QByteArray m_bytes;
    bool m_isEightBit = false;
};
MailContent buildMailContent(const EmailMessage &message, bool eightBitAllowed, const QDateTime &now,
                             const QByteArray &boundary);

} // namespace email_kit_impl
