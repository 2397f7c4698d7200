#pragma once

#include <QByteArray>

class HttpRequest;
class HttpResponse;

namespace http_request_processor_impl {

// The cookie "TesmarUserSessionId" that carries a logged-in browser's user session id: lower-case hexadecimal,
// for the API path only, Secure, HttpOnly and SameSite=Strict, kept for the browser session. An empty id names no
// session; written empty, it clears the browser's cookie.
class TesmarUserSessionIdCookie
{
public:
    static const char *name() { return "TesmarUserSessionId"; }

    TesmarUserSessionIdCookie() = default;
    explicit TesmarUserSessionIdCookie(const QByteArray &userSessionId);

    // The id of the request's cookie; empty when there is none or its value is not hexadecimal (logged by length
    // only, as the value is a secret).
    static TesmarUserSessionIdCookie getFrom(const HttpRequest *request);
    void setTo(HttpResponse *response) const;

    const QByteArray &userSessionId() const { return m_userSessionId; }

private:
    QByteArray m_userSessionId;
};

} // namespace http_request_processor_impl
