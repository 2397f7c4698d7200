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
    if (!WebApiRouteTable::carriesBody(request)) {
        decide(HttpRequestHeadVerdict::accept());
        return;
    }
    // The entry's first answers need no body; asked on the head they are given before it is read.
    if (std::optional<EntryAnswer> answer = entryAnswer(m_server, request)) {
        const int statusCode = answer->statusCode;
        decide(HttpRequestHeadVerdict::refuse(
            statusCode, [answer = std::move(*answer)](HttpResponse *response) { sendEntryAnswer(answer, response); }));
        return;
    }
    m_webApiDispatcher->checkHead(request, std::move(decide));
}

void TesmarHttpServer::failDiscardedResponse(HttpRequest *request, HttpResponse *response)
{
    Q_UNUSED(request);
    if (!isDiscardedSuccess(response))
        return;
    const JsonResponse failure(503, client_server_protocol::ResponseError::storageFailure().errorText());
    replaceWithFailure(response, failure.statusCode(), failure.body());
    response->setContentType(QStringLiteral("application/json"));
}

} // namespace http_request_processor_impl
