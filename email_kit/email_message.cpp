/*
 * Decides whether a text may serve as a mailbox and fills the value types of a mail.
 * isValidMailbox splits the text at its last "@" and gives each half to small grammar checks,
 * which look at UTF-16 units and accept ASCII only. The constructors do not run these checks, so a
 * message can hold an unusable address until a caller asks isValidMailbox.
 */
#include "email_message.h"

namespace {

bool isAtext(QChar c)
{
    const ushort u = c.unicode();
    // Has to come before the cast in the last line: U+0121 would be cut to 0x21 there and pass as
    // "!".
    if (u >= 0x80)
        return false;
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(char(u));
}

bool isLetDig(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Dot-string: atoms of atext joined by single dots.
bool isDotString(QStringView text)
{
    // The empty test stands first because front() and back() need at least one character.
    if (text.isEmpty() || text.front() == u'.' || text.back() == u'.')
        return false;
    // Starts as the null character, so the first character is never taken for the second of two
    // dots.
    QChar previous;
    for (QChar c : text) {
        if (c == u'.') {
            if (previous == u'.')
                return false;
        } else if (!isAtext(c)) {
            return false;
        }
        previous = c;
    }
    return true;
}

// Quoted-string without spaces: printable ASCII, with '"' and '\' only escaped.
bool isQuotedString(QStringView text)
{
    // A lone quote is both front and back, hence the minimum of two characters.
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return false;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        const ushort u = text[i].unicode();
        if (u <= 0x20 || u >= 0x7f)
            return false;
        if (u == '\\') {
            ++i;
            // The escaped character must lie before the closing quote. In "a\" the backslash is at
            // 2 and its partner at 3 is the last quote, so the string is unclosed and refused.
            if (i >= text.size() - 1 || text[i].unicode() <= 0x20 || text[i].unicode() >= 0x7f)
                return false;
        } else if (u == '"') {
            return false;
        }
    }
    return true;
}

bool isDomain(QStringView text)
{
    if (text.isEmpty())
        return false;
    // Splitting "a..b" or "a.b." yields an empty label, which is refused. A single label such as
    // "localhost" passes.
    for (QStringView label : text.split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || !isLetDig(label.front()) || !isLetDig(label.back()))
            return false;
        for (QChar c : label) {
            if (!isLetDig(c) && c != u'-')
                return false;
        }
    }
    return true;
}

// "[192.0.2.1]" or "[IPv6:2001:db8::1]".
bool isAddressLiteral(QStringView text)
{
    if (text.size() < 3 || text.front() != u'[' || text.back() != u']')
        return false;
    QStringView inner = text.mid(1, text.size() - 2);
    const bool isIpv6 = inner.startsWith(u"IPv6:", Qt::CaseInsensitive);
    if (isIpv6)
        inner = inner.mid(5);
    if (inner.isEmpty())
        return false;
    // IPv4 takes digits and dots. IPv6 adds hex digits and colons and keeps the dot for forms such
    // as ::ffff:192.0.2.1.
    for (QChar c : inner) {
        const ushort u = c.unicode();
        const bool isDigit = u >= '0' && u <= '9';
        const bool isHex = isDigit || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!(isDigit || c == u'.' || (isIpv6 && (isHex || c == u':'))))
            return false;
    }
    return true;
}

} // namespace

EmailAddress::EmailAddress(const QString &address, const QString &name)
    : m_isNull(false), m_address(address), m_name(name)
{
}

bool EmailAddress::isValidMailbox(const QString &address)
{
    if (address.isEmpty() || address.size() > 254)
        return false;
    // The last "@" divides, since a quoted local part may hold one itself.
    const qsizetype at = address.lastIndexOf(u'@');
    // The index is also the length of the local part: -1 means no "@", 0 an empty local part, and
    // 64 is the longest allowed.
    if (at <= 0 || at > 64)
        return false;
    const QStringView localPart = QStringView(address).left(at);
    const QStringView domain = QStringView(address).mid(at + 1);
    return (isDotString(localPart) || isQuotedString(localPart)) && (isDomain(domain) || isAddressLiteral(domain));
}

EmailAttachment::EmailAttachment(const QByteArray &data, const QString &fileName, const QString &contentType)
{
    // Returning here leaves the defaults in place, so the attachment stays null.
    if (data.isEmpty() || fileName.isEmpty())
        return;
    m_isNull = false;
    m_contentType = contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType;
    m_fileName = fileName;
    m_data = data;
}

EmailMessage::EmailMessage(const EmailAddress &from, const QList<EmailAddress> &to, const QString &subject,
                           const QString &body, int bodyType)
    : m_isNull(false), m_from(from), m_to(to), m_subject(subject), m_body(body), m_bodyType(bodyType)
{
}

void EmailMessage::addAttachment(const EmailAttachment &attachment)
{
    m_attachments.append(attachment);
}
