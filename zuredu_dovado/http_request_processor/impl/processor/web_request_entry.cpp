/*
 * Gives the answers that need no routing and sets the headers shared by the others. entryAnswer()
 * only decides and writes nothing, sendEntryAnswer() writes the decision, and
 * answerBeforeRouting() joins the two for a caller that has a response at hand.
 */
#include "processor/web_request_entry.h"

#include "processor/own_host_names.h"

#include "http_request.h"
#include "http_response.h"

#include <QSslSocket>

namespace http_request_processor_impl {

std::optional<EntryAnswer> entryAnswer(ZureduDovado *server, const HttpRequest *request)
{
    const QString host = request->headers().header(QStringLiteral("host"));
    if (host.isEmpty())
        return EntryAnswer{400, {}};

    // The cast gives null for a socket that is not a QSslSocket, and such a request goes on
    // without a redirect.
    auto *sslSocket = qobject_cast<QSslSocket *>(request->tcpSocket());
    if (sslSocket && !sslSocket->isEncrypted()) {
        // The Location repeats the Host only when it names this server; anything else would let a request send a
        // browser anywhere.
        if (!OwnHostNames(server).contains(host))
            return EntryAnswer{400, {}};
        return EntryAnswer{301, QStringLiteral("https://") + host + request->target()};
    }
    return std::nullopt;
}

void sendEntryAnswer(const EntryAnswer &answer, HttpResponse *response)
{
    // An empty location marks an answer that is a bare status.
    if (answer.location.isEmpty())
        response->send(HttpResponseStatusCode(answer.statusCode));
    else
        response->redirect(answer.location, HttpResponseStatusCode(answer.statusCode));
}

// After true the response has been sent, and the caller must not write to it again.
bool answerBeforeRouting(ZureduDovado *server, const HttpRequest *request, HttpResponse *response)
{
    const std::optional<EntryAnswer> answer = entryAnswer(server, request);
    if (answer)
        sendEntryAnswer(*answer, response);
    return answer.has_value();
}

void setCommonResponseHeaders(HttpResponse *response)
{
    HttpHeaders &headers = response->headers();
    // Authorization has to be listed by name, or browsers will not send it across origins.
    headers.setHeader(QStringLiteral("Access-Control-Allow-Headers"),
                      QStringLiteral("Authorization, Origin, X-Requested-With, Content-Type, Accept, X-Filter"));
    headers.setHeader(QStringLiteral("Access-Control-Allow-Methods"),
                      QStringLiteral("HEAD, GET, OPTIONS, POST, PUT, DELETE"));
    headers.setHeader(QStringLiteral("Cache-Control"),
                      QStringLiteral("private, max-age=0, s-maxage=0, no-cache, no-store"));
    headers.removeHeader(QStringLiteral("Set-Cookie"));
}

} // namespace http_request_processor_impl
