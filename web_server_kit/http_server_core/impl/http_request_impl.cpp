/*
 * Each setter derives its dependent values at once, so path, query items and cookies are ready
 * when read. The keep-alive answer needs the protocol version and headers set first.
 */
#include "http_request_impl.h"

#include "http_request_body.h"

#include <QStringList>
#include <QTcpSocket>

namespace http_server_core_impl {

HttpRequestImpl::HttpRequestImpl(QTcpSocket *socket) : m_socket(socket) {}

void HttpRequestImpl::setTarget(const QString &target)
{
    m_target = target;
    const qsizetype question = target.indexOf(QLatin1Char('?'));
    // For "/a?b=1" question is 2 and the path "/a"; nothing is percent-decoded here.
    m_path = question < 0 ? target : target.left(question);
    m_queryItems = HttpQueryItems::fromTarget(target);
}

void HttpRequestImpl::setHeaders(const HttpHeaders &headers)
{
    m_headers = headers;
    m_cookies = HttpCookies::fromCookieHeader(headers.cookie());
}

void HttpRequestImpl::setBody(HttpRequestBody *body)
{
    m_body = body;
    if (m_body)
        m_body->setParent(this);
}

bool HttpRequestImpl::clientKeepsAlive() const
{
    const QString connection = m_headers.connection();
    // Any other version, even an unset one, takes the keep-open default below.
    if (m_protocolVersion == "HTTP/1.0")
        return connectionHasOption(connection, QLatin1String("keep-alive"));
    return !connectionHasOption(connection, QLatin1String("close"));
}

bool connectionHasOption(const QString &value, QLatin1String option)
{
    for (QStringView piece : QStringView(value).split(QLatin1Char(','))) {
        // Whole items are compared: "Upgrade, Close" lists close, "closed" does not, and an empty
        // value lists nothing.
        if (piece.trimmed().compare(option, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace http_server_core_impl
