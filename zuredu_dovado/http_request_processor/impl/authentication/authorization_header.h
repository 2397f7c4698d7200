#pragma once

#include <QByteArray>
#include <QString>

namespace http_request_processor_impl {

// The parts of an "Authorization" header value: a scheme of word characters, blanks, then the credentials up to
// the end (trailing blanks included). Leading blanks are allowed; a line break anywhere makes the value malformed.
struct AuthorizationHeader
{
    bool isValid = false;
    QString scheme;
    QString credentials;

    static AuthorizationHeader parse(const QString &value);
};

// Basic credentials: standard Base64 of "name:password" in UTF-8. False for text that does not decode or does not
// split into exactly two parts at ':'.
bool decodeBasicCredentials(const QString &credentials, QByteArray *decoded, QString *userName, QString *password);

} // namespace http_request_processor_impl
