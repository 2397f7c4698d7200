#pragma once

#include "http_request_method.h"

#include <QRegularExpression>
#include <QString>

class HttpRequest;

namespace http_request_processor_impl {

// A route of the web API: the method and a pattern over the part of the path after "/api/v1/", anchored at both
// ends and case-sensitive. The query never takes part.
class WebApiRoute
{
public:
    WebApiRoute(HttpRequestMethod method, const QString &pattern);

    static const QString &prefix();

    // The path after the prefix when the request's path and method fit the route; a null string otherwise.
    QString subPath(const HttpRequest *request) const;
    QString subPath(HttpRequestMethod method, const QString &path) const;
    bool matches(const HttpRequest *request) const { return !subPath(request).isNull(); }
    bool matches(HttpRequestMethod method, const QString &path) const { return !subPath(method, path).isNull(); }

    HttpRequestMethod method() const { return m_method; }
    const QRegularExpression &pattern() const { return m_pattern; }

private:
    HttpRequestMethod m_method;
    QRegularExpression m_pattern;
};

} // namespace http_request_processor_impl
