// The web API's route matcher and credential parsing: the input is a method byte and up to three lines, a path,
// an "Authorization" value and a "Cookie" value. Whatever matches must be consistent with what was matched. The
// routes are the shapes of the web API's table (fixed names, decimal ids, an optional file name); the table itself,
// with every handler behind it, is tested with the web API's unit tests.
#include "authentication/authorization_header.h"
#include "http_cookie.h"
#include "request_context/secret_hex.h"
#include "routes/web_api_route.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace http_request_processor_impl;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QList<WebApiRoute> routes = {
        WebApiRoute(HttpRequestMethod::Post, QStringLiteral("^login$")),
        WebApiRoute(HttpRequestMethod::Get, QStringLiteral("^rooms/\\d+/messages$")),
        WebApiRoute(HttpRequestMethod::Delete, QStringLiteral("^messages/\\d+$")),
        WebApiRoute(HttpRequestMethod::Get, QStringLiteral("^attachments/\\d+(?:/[^/]+)?$")),
        WebApiRoute(HttpRequestMethod::Get, QStringLiteral("^users/\\d+/avatar.jpg$")),
    };
    const HttpRequestMethod method(HttpRequestMethod::Value(data[0] % 9));
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)).split('\n');

    const QString path = QString::fromUtf8(lines.value(0));
    for (const WebApiRoute &route : routes) {
        const QString subPath = route.subPath(method, path);
        if (subPath.isNull())
            continue;
        check(route.method().value() == method.value());
        check(path == WebApiRoute::prefix() + subPath);
        check(route.pattern().match(subPath).hasMatch());
    }

    const QString authorization = QString::fromUtf8(lines.value(1));
    const AuthorizationHeader header = AuthorizationHeader::parse(authorization);
    if (header.isValid) {
        check(!header.scheme.isEmpty() && !header.credentials.isEmpty());
        check(!header.credentials.contains(QLatin1Char('\n')) && !header.credentials.contains(QLatin1Char('\r')));
        check(authorization.endsWith(header.credentials));
        QByteArray decoded;
        QString userName;
        QString password;
        if (decodeBasicCredentials(header.credentials, &decoded, &userName, &password))
            check(decoded.count(':') == 1);
        QByteArray secret;
        if (secretFromHex(header.credentials.toUtf8(), &secret))
            check(secret.toHex() == header.credentials.toUtf8().toLower());
    }

    const HttpCookies cookies = HttpCookies::fromCookieHeader(QString::fromUtf8(lines.value(2)));
    const HttpCookie cookie = cookies.find(QStringLiteral("TesmarUserSessionId"));
    QByteArray sessionId;
    if (!cookie.isNull() && secretFromHex(cookie.value().toLatin1(), &sessionId))
        check(sessionId.size() * 2 == cookie.value().size());
    return 0;
}
