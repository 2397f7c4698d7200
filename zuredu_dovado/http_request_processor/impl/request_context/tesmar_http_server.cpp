/*
 * Steps in at three points of a request's life to add what the web API needs to the general HTTP
 * server. checkRequestHead gives a verdict on the head before the body is read, describeRefusal
 * puts an error text into certain refusals, and failDiscardedResponse replaces a success that no
 * longer holds. The dispatcher is set after construction, and until then heads are accepted and
 * refusals keep their response as it is.
 */
#include "request_context/tesmar_http_server.h"

#include "processor/web_request_entry.h"
#include "request_context/tesmar_http_request_context.h"
#include "routes/web_api_dispatcher.h"
#include "routes/web_api_route_table.h"

#include "json_response/json_response.h"

#include "http_request.h"
#include "http_response.h"
#include "response_error.h"

namespace http_request_processor_impl {

TesmarHttpServer::TesmarHttpServer(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor,
                                   QObject *parent)
    : HttpServer(parent)
    , m_server(server)
    , m_networkMessageProcessor(networkMessageProcessor)
{
}

HttpRequestContext *TesmarHttpServer::createHttpRequestContext(HttpRequest *request)
{
    return new TesmarHttpRequestContext(this, request);
}

void TesmarHttpServer::checkRequestHead(HttpRequest *request, HeadVerdictCallback decide)
{
    if (!m_webApiDispatcher) {
        decide(HttpRequestHeadVerdict::accept());
        return;
    }
    // Nothing outside the web API needs credentials, nor a body beyond a small one.
    if (!WebApiRouteTable::isWebApiPath(request->path())) {
        decide(HttpRequestHeadVerdict::accept(WebApiRouteTable::kMaxCredentiallessBodySize,
                                              WebApiDispatcher::addressOwner(request)));
        return;
    }
    // Without a body there is nothing to save by deciding early; the dispatch later finds the
    // route and authenticates the caller itself.
    if (!WebApiRouteTable::carriesBody(request)) {
        decide(HttpRequestHeadVerdict::accept());
        return;
    }
    // The entry's first answers need no body; asked on the head they are given before it is read.
    if (std::optional<EntryAnswer> answer = entryAnswer(m_server, request)) {
        // Copied out first, because the lambda in the same call moves from answer and the order in
        // which arguments are evaluated is not fixed.
        const int statusCode = answer->statusCode;
        decide(HttpRequestHeadVerdict::refuse(
            statusCode, [answer = std::move(*answer)](HttpResponse *response) { sendEntryAnswer(answer, response); }));
        return;
    }
    // The callback is handed on, since the verdict may have to wait for authentication.
    m_webApiDispatcher->checkHead(request, std::move(decide));
}

void TesmarHttpServer::describeRefusal(const HttpRequest *request, HttpResponse *response)
{
    if (!m_webApiDispatcher || !WebApiRouteTable::isWebApiPath(request->path()))
        return;
    // May be null; a 413 then keeps its response, as there is no route whose limit could be named.
    const WebApiRequestHandlerMapping *route = m_webApiDispatcher->routes().find(request);
    const int statusCode = response->statusCode().value();
    JsonResponse answer;
    if (statusCode == 507) {
        answer = JsonResponse::diskFull();
    } else if (statusCode == 413 && route) {
        answer = JsonResponse(413, tooLargeText(*route));
    } else {
        return;
    }
    answer.writeTo(response);
    response->setContentType(QStringLiteral("application/json"));
}

QString TesmarHttpServer::tooLargeText(const WebApiRequestHandlerMapping &route) const
{
    const qint64 limit = WebApiRouteTable::maxBodySize(route);
    // A route without authentication gets the general text with its limit in KiB, whatever body it
    // declares.
    switch (route.requiresAuthentication() ? route.body() : WebApiBody::Fields) {
    case WebApiBody::Upload:
        // A negative limit means the route sets none, so the server-wide maximum is named.
        // Division rounds down: 104857600 bytes read as 100 MiB.
        return QStringLiteral("The upload is too large: the server takes at most %1 MiB and %2 files in one request. "
                              "Send fewer or smaller files at a time.")
            .arg((limit < 0 ? maxRequestBodySize() : limit) / (1024 * 1024))
            .arg(maxMultipartParts());
    case WebApiBody::Text:
        return QStringLiteral("The message is too long for the server. Make it shorter, or send the text as a file.");
    case WebApiBody::Fields:
        break;
    }
    return QStringLiteral("The request is larger than the server takes for it (at most %1 KiB).").arg(limit / 1024);
}

void TesmarHttpServer::failDiscardedResponse(HttpRequest *request, HttpResponse *response)
{
    Q_UNUSED(request);
    // Responses that are not a discarded success stay untouched.
    if (!isDiscardedSuccess(response))
        return;
    const JsonResponse failure(503, client_server_protocol::ResponseError::storageFailure().errorText());
    replaceWithFailure(response, failure.statusCode(), failure.body());
    response->setContentType(QStringLiteral("application/json"));
}

} // namespace http_request_processor_impl
