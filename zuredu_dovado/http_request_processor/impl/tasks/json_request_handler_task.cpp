#include "tasks/json_request_handler_task.h"

#include "handlers/json_request_handler.h"

#include "engine.h"
#include "failure_answerer.h"
#include "request_handler.h"
#include "response.h"
#include "response_error.h"
#include "zuredu_dovado.h"

#include <memory>

namespace http_request_processor_impl {

JsonRequestHandlerTask::JsonRequestHandlerTask(JsonRequestHandler *handler)
    : QObject(handler)
    , m_handler(handler)
{
}

void JsonRequestHandlerTask::onResponseCreated(client_server_protocol::Response *response)
{
    delete response;
}

void JsonRequestHandlerTask::finish(const JsonResponse &result)
{
    if (m_hasFinished)
        return;
    m_hasFinished = true;
    deleteLater();
    emit finished(result);
}

bool JsonRequestHandlerTask::startRequestHandler(const client_server_protocol::Request &request, JsonResponse *error)
{
    return m_handler->startRequest(
        request, QByteArray(),
        [this](RequestHandler *requestHandler) {
            // What the task does with the answer (the writes that follow it, the next request it starts) is this web
            // request's work, not the answered request's: a database failure in it is answered here, rather than
            // by a request that has answered already.
            connect(requestHandler, &RequestHandler::responseCreated, this,
                    [this](client_server_protocol::Response *response) {
                        FailureAnswerer::guard(m_handler, [this, response] { onResponseCreated(response); });
                    });
            // A request whose answer carries no error and whose work failed answers with nothing to take over.
            connect(requestHandler, &RequestHandler::failedWithoutResponse, this, [this](const QString &errorText) {
                finish(JsonResponse::refusal(client_server_protocol::ResponseError(errorText)));
            });
        },
        error);
}

void JsonRequestHandlerTask::startSubTask(JsonRequestHandlerTask *task)
{
    connect(task, &JsonRequestHandlerTask::finished, this, &JsonRequestHandlerTask::finish);
    const JsonResponse started = task->start();
    if (!started.isOk())
        finish(started);
}

ZureduDovado *JsonRequestHandlerTask::server() const
{
    return m_handler->server();
}

AttachmentEngine *JsonRequestHandlerTask::attachmentEngine() const
{
    return server()->engine()->attachmentEngine();
}

AttachmentFileStorage *JsonRequestHandlerTask::attachmentFileStorage() const
{
    return server()->attachmentFileStorage();
}

} // namespace http_request_processor_impl
