#pragma once

#include "json_response/json_response.h"

#include <QObject>

class AttachmentEngine;
class AttachmentFileStorage;
class ZureduDovado;

namespace client_server_protocol {
class Request;
class Response;
} // namespace client_server_protocol

namespace http_request_processor_impl {

class JsonRequestHandler;

// One step of a web request that needs several client/server requests in a row (an upload: the message, then
// each file). A task is a Qt child of the handler that created it, so a handler that goes early takes its tasks
// with it. Whoever starts a task connects finished first, then calls start.
//
// start answers ok when the task is running and will emit finished exactly once; any other answer means the task
// failed at once, emits nothing and has already scheduled its own deletion. Main thread only.
class JsonRequestHandlerTask : public QObject
{
    Q_OBJECT

public:
    explicit JsonRequestHandlerTask(JsonRequestHandler *handler);

    virtual JsonResponse start() = 0;

signals:
    void finished(const http_request_processor_impl::JsonResponse &result);

protected slots:
    // The response of the task's request handler; the task owns it. The base drops it.
    virtual void onResponseCreated(client_server_protocol::Response *response);

protected:
    // Emits finished once, then lets the task go.
    void finish(const JsonResponse &result);
    // Runs the request for the handler's user without naming a session, its response coming to
    // onResponseCreated. False with *error set when it cannot run: 403 with the denial's text when the user may
    // not send it, 500 otherwise.
    bool startRequestHandler(const client_server_protocol::Request &request, JsonResponse *error);
    // Starts a sub-task whose outcome becomes this task's: its finished is forwarded, and a failure at start
    // finishes this task at once.
    void startSubTask(JsonRequestHandlerTask *task);

    JsonRequestHandler *handler() const { return m_handler; }
    ZureduDovado *server() const;
    AttachmentEngine *attachmentEngine() const;
    AttachmentFileStorage *attachmentFileStorage() const;

private:
    JsonRequestHandler *m_handler;
    bool m_hasFinished = false;
};

} // namespace http_request_processor_impl
