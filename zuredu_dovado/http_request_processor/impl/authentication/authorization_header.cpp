/*
 * Splits an Authorization header's value into scheme and credentials, and separately decodes Basic
 * credentials into user name and password; comparing the scheme is left to the caller.
 */
#include "authentication/authorization_header.h"

#include <QList>
#include <QRegularExpression>

namespace http_request_processor_impl {

AuthorizationHeader AuthorizationHeader::parse(const QString &value)
{
    // Blanks after the credentials stay in them: " Bearer abc " gives "Bearer" and "abc ".
    static const QRegularExpression expression(QStringLiteral("^\\s*(\\w+)\\s+([^\\r\\n]+)$"));
    const QRegularExpressionMatch match = expression.match(value);
    AuthorizationHeader header;
    if (!match.hasMatch())
        return header;
    header.isValid = true;
    header.scheme = match.captured(1);
    header.credentials = match.captured(2);
    return header;
}

// When it returns false, the three outputs are left untouched.
bool decodeBasicCredentials(const QString &credentials, QByteArray *decoded, QString *userName, QString *password)
{
    // Without the abort option, Qt would skip invalid characters and decode the rest.
    const auto decoding =
        QByteArray::fromBase64Encoding(credentials.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoding)
        return false;
    const QList<QByteArray> parts = decoding.decoded.split(':');
    if (parts.size() != 2)
        return false;
    *decoded = decoding.decoded;
    *userName = QString::fromUtf8(parts.at(0));
    *password = QString::fromUtf8(parts.at(1));
    return true;
}

} // namespace http_request_processor_impl
