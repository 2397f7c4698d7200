/*
 * Carries the user session id between raw bytes in memory and hexadecimal text in the browser's
 * cookie: the bytes 0x01 0xAB travel as "01ab". A missing cookie and an undecodable one both give
 * an empty object, so callers cannot tell them apart.
 */
#include "request_context/tesmar_user_session_id_cookie.h"

#include "request_context/secret_hex.h"

#include "http_cookie.h"
#include "http_request.h"
#include "http_response.h"

#include <QDebug>

namespace http_request_processor_impl {

TesmarUserSessionIdCookie::TesmarUserSessionIdCookie(const QByteArray &userSessionId)
    : m_userSessionId(userSessionId)
{
}

TesmarUserSessionIdCookie TesmarUserSessionIdCookie::getFrom(const HttpRequest *request)
{
    const HttpCookie cookie = request->cookies().find(QLatin1String(name()));
    if (cookie.isNull())
        return {};
    QByteArray userSessionId;
    if (!secretFromHex(cookie.value().toLatin1(), &userSessionId)) {
        qCritical().noquote() << "Cannot parse userSessionIdHex: a value of" << cookie.value().size() << "characters";
        return {};
    }
    return TesmarUserSessionIdCookie(userSessionId);
}

void TesmarUserSessionIdCookie::setTo(HttpResponse *response) const
{
    HttpCookie cookie(QLatin1String(name()), QString::fromLatin1(m_userSessionId.toHex()));
    cookie.setHttpOnly(true);
    cookie.setSecure(true);
    cookie.setSameSite(QStringLiteral("Strict"));
    // A browser replaces a cookie only when the path matches too, so setting and clearing must use
    // the same one.
    cookie.setPath(QStringLiteral("/api/v1"));
    response->addCookie(cookie);
}

} // namespace http_request_processor_impl
