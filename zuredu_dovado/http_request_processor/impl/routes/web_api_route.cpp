/*
 * Tests a request in three steps, prefix, pattern and method, and failing any of them yields the
 * null string that matches() reads as no match.
 */
#include "routes/web_api_route.h"

#include "http_request.h"

namespace http_request_processor_impl {

WebApiRoute::WebApiRoute(HttpRequestMethod method, const QString &pattern)
    : m_method(method)
    , m_pattern(pattern)
{
    m_pattern.optimize();
}

const QString &WebApiRoute::prefix()
{
    static const QString prefix = QStringLiteral("/api/v1/");
    return prefix;
}

QString WebApiRoute::subPath(const HttpRequest *request) const
{
    return subPath(request->method(), request->path());
}

QString WebApiRoute::subPath(HttpRequestMethod method, const QString &path) const
{
    if (!path.startsWith(prefix()))
        return {};
    const QString rest = path.mid(prefix().size());
    // match() accepts a hit anywhere in the string, so fitting the whole path rests on the
    // pattern's own anchors.
    if (!m_pattern.match(rest).hasMatch())
        return {};
    if (method.value() != m_method.value())
        return {};
    return rest;
}

} // namespace http_request_processor_impl
