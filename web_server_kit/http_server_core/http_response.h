#pragma once

#include "http_cookie.h"
#include "http_headers.h"
#include "http_response_status_code.h"

#include <QObject>

class QIODevice;

// The response to one request. Nothing is written until responseReady: send, redirect and the device form of
// setMessageBody emit it; the application makes it happen exactly once.
class HttpResponse : public QObject
{
    Q_OBJECT

public:
    explicit HttpResponse(QObject *parent = nullptr);

    HttpResponseStatusCode statusCode() const { return m_statusCode; }
    void setStatusCode(HttpResponseStatusCode statusCode) { m_statusCode = statusCode; }

    // Initially the single header "Connection: keep-alive". The writer sets Connection to what it really does,
    // and the length headers to what it really sends.
    const HttpHeaders &headers() const { return m_headers; }
    HttpHeaders &headers() { return m_headers; }

    // The body device, owned by the response; null when there is none.
    QIODevice *messageBody() const { return m_messageBody; }

    void setContentType(const QString &contentType);
    void addCookie(const HttpCookie &cookie);

    // Replaces the body with bytes (shared, not copied); does not emit responseReady.
    void setMessageBody(const QByteArray &bytes);
    // Replaces the body with an open device and emits responseReady; a null device does nothing. The response
    // takes every device it is given: one that is not open is deleted, and the response goes out without a body. With Content-Type "application/octet-stream" (set it first) the device must be a file and an ETag
    // is derived from its name and modification time.
    void setMessageBody(QIODevice *device);

    void send(HttpResponseStatusCode statusCode);
    void send(const QByteArray &bytes);
    // A code outside 300 to 399 becomes 303.
    void redirect(const QString &location, HttpResponseStatusCode statusCode);

    // "HTTP/1.1 <code> <reason phrase>".
    QByteArray statusLine() const;

signals:
    void responseReady();

private:
    void dropMessageBody();

    HttpResponseStatusCode m_statusCode = 200;
    HttpHeaders m_headers;
    QIODevice *m_messageBody = nullptr;
};
