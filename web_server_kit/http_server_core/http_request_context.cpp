/*
 * Joins a request and a new response as children of one context, which deletes both with itself
 * and passes on responseReady.
 */
#include "http_request_context.h"

#include "http_request.h"
#include "http_response.h"
#include "http_server.h"

HttpRequestContext::HttpRequestContext(HttpServer *httpServer, HttpRequest *request)
    : QObject(httpServer), m_httpServer(httpServer), m_request(request), m_response(new HttpResponse(this))
{
    m_request->setParent(this);
    connect(m_response, &HttpResponse::responseReady, this, &HttpRequestContext::responseReady);
}
