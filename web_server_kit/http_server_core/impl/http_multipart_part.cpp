/*
 * Builds the framing strings of a multipart body, splits Content-Disposition parameters and hands
 * out devices for received parts. A part's content lives in a temporary file, which the body and
 * its devices share through copies of the part. The body gives out devices only once its last part
 * has arrived.
 */
#include "http_multipart_part.h"

namespace http_server_core_impl {

HttpMultipartBoundaries::HttpMultipartBoundaries(const QByteArray &b)
    : boundary(b),
      firstLine("--" + b + "\r\n"),
      delimiter("\r\n--" + b),
      partDelimiter("\r\n--" + b + "\r\n"),
      closingDelimiter("\r\n--" + b + "--\r\n")
{
}

bool UnbufferedTemporaryFile::open(OpenMode mode)
{
    Q_UNUSED(mode);
    return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

QList<HttpNameValuePair> parseDispositionParameters(const QString &value)
{
    QList<HttpNameValuePair> parameters;
    // For form-data; name="a;b" the pieces are form-data, skipped below for want of a '=', and
    // name="a;b", which gives the name name and the value a;b.
    QStringList pieces;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // quoted string.
        if (quoted && c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(';') && !quoted) {
            pieces.append(value.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(value.mid(start));

    for (const QString &piece : std::as_const(pieces)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = piece.left(equals).trimmed();
        const QString raw = piece.mid(equals + 1).trimmed();
        QString text;
        if (raw.startsWith(QLatin1Char('"'))) {
            for (qsizetype i = 1; i < raw.size(); ++i) {
                const QChar c = raw.at(i);
                // A backslash at the very end has nothing to escape and is kept as text.
                if (c == QLatin1Char('\\') && i + 1 < raw.size())
                    text += raw.at(++i);
                else if (c != QLatin1Char('"'))
                    text += c;
            }
        } else {
            text = raw;
        }
        parameters.append(HttpNameValuePair(name, text));
    }
    return parameters;
}

// The base class gets only the file's name; the copy in m_part keeps the temporary file from being
// removed while the device exists.
HttpMultipartPartDeviceImpl::HttpMultipartPartDeviceImpl(const HttpMultipartPart &part)
    : HttpMultipartPartDevice(part.file ? part.file->fileName() : QString()), m_part(part)
{
}

HttpMultipartPartDevice *HttpRequestMultipartRawBody::partDevice(int index) const
{
    if (!isComplete() || index < 0 || index >= m_parts.size())
        return nullptr;
    return new HttpMultipartPartDeviceImpl(m_parts.at(index));
}

} // namespace http_server_core_impl
