#pragma once

#include "http_request.h"

#include <QPointer>
#include <QTcpSocket>

namespace http_server_core_impl {

class HttpRequestImpl : public HttpRequest
{
    Q_OBJECT

public:
    explicit HttpRequestImpl(QTcpSocket *socket);

    QTcpSocket *tcpSocket() const override { return m_socket; }
    HttpRequestMethod method() const override { return m_method; }
    QString path() const override { return m_path; }
    QString target() const override { return m_target; }
    HttpHeaders headers() const override { return m_headers; }
    HttpQueryItems queryItems() const override { return m_queryItems; }
    HttpCookies cookies() const override { return m_cookies; }
    HttpRequestBody *body() const override { return m_body; }
    QByteArray protocolVersion() const override { return m_protocolVersion; }

    void setMethod(HttpRequestMethod method) { m_method = method; }
    // Also sets the path and the query items.
    void setTarget(const QString &target);
    // Also sets the cookies.
    void setHeaders(const HttpHeaders &headers);
    void setProtocolVersion(const QByteArray &version) { m_protocolVersion = version; }
    // The request becomes the body's parent.
    void setBody(HttpRequestBody *body);

    // Whether the client lets the connection stay open after this request: HTTP/1.0 only when it asks for
    // keep-alive, later versions unless it asks for close.
    bool clientKeepsAlive() const;

private:
    QPointer<QTcpSocket> m_socket;
    HttpRequestMethod m_method = HttpRequestMethod::Get;
    QString m_path;
    QString m_target;
    HttpHeaders m_headers;
    HttpQueryItems m_queryItems;
    HttpCookies m_cookies;
    QByteArray m_protocolVersion;
    HttpRequestBody *m_body = nullptr;
};

// Whether a Connection header value lists the option (letter case ignored).
bool connectionHasOption(const QString &value, QLatin1String option);

} // namespace http_server_core_impl
