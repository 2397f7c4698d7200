#pragma once

#include <QObject>

class HttpRequest;
class HttpResponse;
class HttpServer;

// One request and its response. The kit owns the context: it is deleted after its response has been written or
// when its connection goes away, so the application keeps no pointer to it past responseReady.
class HttpRequestContext : public QObject
{
    Q_OBJECT

public:
    HttpRequestContext(HttpServer *httpServer, HttpRequest *request);

    HttpServer *httpServer() const { return m_httpServer; }
    HttpRequest *request() const { return m_request; }
    HttpResponse *response() const { return m_response; }

signals:
    void responseReady();

private:
    HttpServer *m_httpServer;
    HttpRequest *m_request;
    HttpResponse *m_response;
};
