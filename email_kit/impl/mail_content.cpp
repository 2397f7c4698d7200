/*
 * Turns an EmailMessage into the bytes that follow the DATA command. buildMailContent normalizes
 * the body's line ends, picks a transfer encoding, writes headers, body and attachments into one
 * buffer and finally dot-stuffs it. The order matters: measuring and quoted-printable look for CR
 * LF, and dot-stuffing must see the final lines. The helpers keep no state between calls.
 */
#include "mail_content.h"

#include <QLocale>
#include <QTimeZone>

namespace email_kit_impl {

namespace {

constexpr qsizetype MaxEncodedWordChars = 75;
constexpr qsizetype MaxLineBytes = 998;

// Everything is brought to LF first and to CR LF last. Without the first step, a CR LF would
// become two line breaks.
QByteArray normalizeLineEnds(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    bytes.replace("\n", "\r\n");
    return bytes;
}

qsizetype longestLine(const QByteArray &bytes)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    // The "<=" also measures the empty line after a final CR LF. When no CR LF is left, end is the
    // size and start moves past it, which ends the loop.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf("\r\n", start);
        if (end < 0)
            end = bytes.size();
        longest = qMax(longest, end - start);
        start = end + 2;
    }
    return longest;
}

bool hasEightBitBytes(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

bool isPrintableAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// "Name" <address>: a printable ASCII name that fits in one encoded word's length as a quoted string, any other as
// encoded words, one a line, so that a long name is folded instead of making a header line too long for a mail
// server; no name, no phrase.
QByteArray mailboxText(const EmailAddress &address)
{
    // Nothing is lost in Latin-1 for an address that passed isValidMailbox, as that accepts ASCII
    // only.
    const QByteArray angleAddress = '<' + address.m_address.toLatin1() + '>';
    if (address.m_name.isEmpty())
        return angleAddress;
    QByteArray phrase;
    if (isPrintableAscii(address.m_name)) {
        QByteArray quoted = address.m_name.toLatin1();
        // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
        // added for the quotes would be doubled too.
        quoted.replace('\\', "\\\\");
        quoted.replace('"', "\\\"");
        phrase = '"' + quoted + '"';
    }
    // The phrase is still empty when the name is not printable ASCII; a quoted ASCII name has at
    // least three characters.
    if (phrase.isEmpty() || phrase.size() > MaxEncodedWordChars)
        phrase = encodeMimeWords(address.m_name, "\r\n ");
    return phrase + ' ' + angleAddress;
}

// A caller's content type, unless it could break the header it goes into.
QByteArray safeContentType(const QString &contentType)
{
    // Printable ASCII excludes CR and LF, so the value cannot start a header line of its own.
    if (!isPrintableAscii(contentType) || !contentType.contains(QLatin1Char('/')))
        return "application/octet-stream";
    return contentType.toLatin1();
}

} // namespace

QString formatMailDate(const QDateTime &dateTime)
{
    const int offsetSeconds = dateTime.offsetFromUtc();
    // The sign is written apart, so hours and minutes come from the absolute value: -12600 seconds
    // give 210 minutes and "-0330".
    const int offsetMinutes = qAbs(offsetSeconds) / 60;
    return QLocale::c().toString(dateTime, QStringLiteral("ddd, d MMM yyyy hh:mm:ss")) + QLatin1Char(' ')
           + (offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1%2").arg(offsetMinutes / 60, 2, 10, QLatin1Char('0')).arg(offsetMinutes % 60, 2, 10,
                                                                                          QLatin1Char('0'));
}

QByteArray encodeMimeWords(const QString &text, const QByteArray &separator)
{
    static const QByteArray prefix = "=?UTF-8?B?";
    static const QByteArray suffix = "?=";
    // 75 characters leave 63 for base64, that is 45 bytes of UTF-8 (a multiple of 3, so no padding mid-text).
    constexpr qsizetype maxChunkBytes = (MaxEncodedWordChars - 12) / 4 * 3;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return prefix + suffix;
    QByteArray result;
    qsizetype start = 0;
    while (start < utf8.size()) {
        // If a three-byte character fills bytes 44 to 46, end starts at 45, a continuation byte,
        // and moves back to 44. The next word then begins with the whole character.
        qsizetype end = qMin(start + maxChunkBytes, utf8.size());
        // Never cut a character: step back over continuation bytes.
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!result.isEmpty())
            result += separator;
        result += prefix + utf8.sliced(start, end - start).toBase64() + suffix;
        start = end;
    }
    return result;
}

QByteArray encodeQuotedPrintable(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(bytes.size() * 3 / 2 + 16);
    qsizetype start = 0;
    // Each line is encoded by itself and its CR LF is copied as it is; a CR or LF standing alone
    // is written as an escape.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf("\r\n", start);
        const bool isLastLine = end < 0;
        if (isLastLine)
            end = bytes.size();
        qsizetype lineLength = 0;
        for (qsizetype i = start; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            const bool isLineEnd = i + 1 == end;
            // A space or tab that ends a line is escaped, because mail servers may strip trailing
            // white space.
            const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !isLineEnd);
            const qsizetype width = literal ? 1 : 3;
            // Room for the soft break's "=" on every line but the line's last piece.
            if (lineLength + width > (isLineEnd ? 76 : 75)) {
                // The break comes before the character, so an escape is never split. At length 73
                // an escape would reach 76 and goes to the next piece, unless it is the line's
                // last character, where 76 is allowed.
                result += "=\r\n";
                lineLength = 0;
            }
            if (literal) {
                result += char(c);
            } else {
                result += '=';
                result += hex[c >> 4];
                result += hex[c & 0xF];
            }
            lineLength += width;
        }
        // Leaves before the CR LF is added, so the output ends with a line break only if the input
        // did.
        if (isLastLine)
            break;
        result += "\r\n";
        start = end + 2;
    }
    return result;
}

QByteArray encodeBase64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray result;
    result.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    // 76 is a multiple of 4, so a full line holds whole base64 groups, 57 bytes of data.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        result += encoded.mid(i, 76);
        result += "\r\n";
    }
    return result;
}

QByteArray dotStuff(const QByteArray &content)
{
    QByteArray result;
    result.reserve(content.size() + 16);
    qsizetype start = 0;
    while (start < content.size()) {
        if (content[start] == '.')
            result += '.';
        qsizetype end = content.indexOf("\r\n", start);
        // Takes the CR LF along, so start is at the beginning of a line on every round, which the
        // dot test relies on.
        end = end < 0 ? content.size() : end + 2;
        result += QByteArrayView(content).sliced(start, end - start);
        start = end;
    }
    return result;
}

MailContent buildMailContent(const EmailMessage &message, bool eightBitAllowed, const QDateTime &now,
                             const QByteArray &boundary)
{
    QByteArray recipients;
    for (const EmailAddress &recipient : message.m_to) {
        // Each further recipient goes on a folded line, whose leading space marks it as a
        // continuation, so a long list does not make one long line.
        if (!recipients.isEmpty())
            recipients += ",\r\n ";
        recipients += mailboxText(recipient);
    }

    const QByteArray body = normalizeLineEnds(message.m_body);
    QByteArray bodyEncoding;
    QByteArray encodedBody;
    const bool isEightBit = hasEightBitBytes(body);
    const bool hasLongLines = longestLine(body) > MaxLineBytes;
    // A short ASCII body goes as 7bit. One with "é" goes as 8bit if allowed, else as
    // quoted-printable. A line of 999 bytes forces quoted-printable in either case.
    if (!isEightBit && !hasLongLines) {
        bodyEncoding = "7bit";
        encodedBody = body;
    } else if (eightBitAllowed && !hasLongLines) {
        bodyEncoding = "8bit";
        encodedBody = body;
    } else {
        bodyEncoding = "quoted-printable";
        encodedBody = encodeQuotedPrintable(body);
    }
    const bool contentIsEightBit = bodyEncoding == "8bit";

    QByteArray content;
    content.reserve(encodedBody.size() + 1024);
    content += "From: " + mailboxText(message.m_from) + "\r\n";
    content += "To: " + recipients + "\r\n";
    content += "Date: " + formatMailDate(now).toLatin1() + "\r\n";
    // The subject is encoded even when it is plain ASCII, so a line break in it cannot reach the
    // header.
    content += "Subject: " + encodeMimeWords(message.m_subject, "\r\n ") + "\r\n";
    content += "MIME-Version: 1.0\r\n";

    const bool isMultipart = !message.m_attachments.isEmpty();
    if (isMultipart) {
        // The boundary is written without quotes and not compared with the body. The caller must
        // pass one made of token characters that no body line starts with after "--".
        content += "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n";
        // The outer encoding has to admit what the parts contain, so it follows the body;
        // attachments are base64 and fit in 7bit.
        content += "Content-Transfer-Encoding: " + QByteArray(contentIsEightBit ? "8bit" : "7bit") + "\r\n\r\n";
        content += "--" + boundary + "\r\nContent-Disposition: inline\r\n";
    }
    content += message.m_bodyType == EmailMessage::Html ? "Content-Type: text/html" : "Content-Type: text/plain";
    content += "; charset=UTF-8\r\nContent-Transfer-Encoding: " + bodyEncoding + "\r\n\r\n";
    // This CR LF ends the body's last line, so that the next boundary or the final dot starts a
    // line.
    content += encodedBody + "\r\n";

    for (const EmailAttachment &attachment : message.m_attachments) {
        // A null attachment gets no part, though the multipart frame around the body stays.
        if (attachment.m_isNull)
            continue;
        content += "--" + boundary + "\r\n";
        // Encoded words contain no quote or line break, so a file name with such characters cannot
        // end the quoted value.
        content += "Content-Disposition: attachment;\r\n filename=\"" + encodeMimeWords(attachment.m_fileName, " ")
                   + "\"\r\n";
        content += "Content-Type: " + safeContentType(attachment.m_contentType) + "\r\n";
        content += "Content-Transfer-Encoding: base64\r\n\r\n";
        content += encodeBase64Lines(attachment.m_data);
    }
    if (isMultipart)
        content += "--" + boundary + "--\r\n";

    MailContent result;
    result.m_bytes = dotStuff(content);
    // Added after dot-stuffing, which would otherwise turn the end-of-data line into "..".
    result.m_bytes += ".\r\n";
    result.m_isEightBit = contentIsEightBit;
    return result;
}

} // namespace email_kit_impl
