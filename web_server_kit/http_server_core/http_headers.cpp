/*
 * Keeps header fields as an ordered list and answers lookups by scanning it from the front, so the
 * first of several equal names wins. Edits and lookups share one rule for equal names. The typed
 * readers build on the plain lookup: the length is parsed from its text, and the two boundary
 * readers start from the same Content-Type but differ in strictness, one cutting at the first '='
 * and the other splitting the parameters with regard to quotes.
 */
#include "http_headers.h"

namespace {

// Comparing the sizes first spares the two lower-case copies for most names that differ.
bool sameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && a.toLower() == b.toLower();
}

// The parameters after the media type of a header value, split at ';' outside quoted strings.
QList<QByteArrayView> splitParameters(QByteArrayView value)
{
    // The pieces are views into the caller's bytes and copy nothing, so those bytes must outlive
    // the list. For example, a;b="x;y" gives a and b="x;y".
    QList<QByteArrayView> pieces;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // Inside quotes a backslash takes the next character with it, so an escaped quote does not
        // end the quoted string.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            pieces.append(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last ';' is added even when empty, so the list has at least one piece and
    // callers may take the first unchecked.
    pieces.append(value.sliced(start));
    return pieces;
}

} // namespace

QString HttpHeaders::header(const QString &name) const
{
    for (const HttpNameValuePair &pair : *this) {
        if (sameName(pair.name, name))
            return pair.value;
    }
    return QString();
}

bool HttpHeaders::hasHeader(const QString &name) const
{
    for (const HttpNameValuePair &pair : *this) {
        if (sameName(pair.name, name))
            return true;
    }
    return false;
}

void HttpHeaders::setHeader(const QString &name, const QString &value)
{
    // Removing before appending leaves a single header of that name, which moves to the end of the
    // list.
    removeHeader(name);
    append(HttpNameValuePair(name, value));
}

void HttpHeaders::addHeader(const QString &name, const QString &value)
{
    append(HttpNameValuePair(name, value));
}

void HttpHeaders::removeHeader(const QString &name)
{
    removeIf([&name](const HttpNameValuePair &pair) { return sameName(pair.name, name); });
}

qint64 HttpHeaders::contentLength() const
{
    const QString value = header(QStringLiteral("Content-Length"));
    bool ok = false;
    // A number too large for 64 bits also clears ok and gives -1.
    const qint64 length = value.toLongLong(&ok, 10);
    return ok ? length : -1;
}

QByteArray HttpHeaders::multipartBoundary() const
{
    const QString type = contentType();
    if (!type.startsWith(QLatin1String("multipart/form-data;"), Qt::CaseInsensitive))
        return QByteArray();
    const qsizetype equals = type.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QByteArray();
    return type.mid(equals + 1).toLatin1();
}

QByteArray HttpHeaders::multipartBoundaryParameter() const
{
    // Held in a local because the pieces below are views into it.
    const QByteArray type = contentType().toLatin1();
    const QList<QByteArrayView> pieces = splitParameters(type);
    if (pieces.first().trimmed().compare("multipart/form-data", Qt::CaseInsensitive) != 0)
        return QByteArray();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArrayView piece = pieces.at(i);
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0 || piece.first(equals).trimmed().compare("boundary", Qt::CaseInsensitive) != 0)
            continue;
        QByteArrayView value = piece.sliced(equals + 1).trimmed();
        QByteArray boundary;
        if (value.startsWith('"')) {
            // A lone quote both starts and ends with '"'; the size check keeps the slice below
            // from getting a negative length.
            if (value.size() < 2 || !value.endsWith('"'))
                return QByteArray();
            value = value.sliced(1, value.size() - 2);
            for (qsizetype k = 0; k < value.size(); ++k) {
                // Drops the backslash and keeps the character after it: a\"b becomes a"b.
                if (value.at(k) == '\\' && k + 1 < value.size())
                    ++k;
                boundary.append(value.at(k));
            }
        } else {
            boundary = value.toByteArray();
        }
        // A boundary has 1 to 70 characters and cannot end in a space.
        if (boundary.isEmpty() || boundary.size() > 70 || boundary.endsWith(' '))
            return QByteArray();
        // The first boundary parameter decides; later ones are not looked at.
        return boundary;
    }
    return QByteArray();
}

QByteArray HttpHeaders::toByteArray() const
{
    // The empty line that ends a message head is not part of the result.
    QByteArray bytes;
    for (const HttpNameValuePair &pair : *this) {
        bytes += pair.name.toUtf8();
        bytes += ": ";
        bytes += pair.value.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}
