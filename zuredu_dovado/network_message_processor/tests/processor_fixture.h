#pragma once

// The server fixture with the network message processor attached as the application attaches it, and logged-in
// clients: a session of the user created as a login creates it, bound to a new framed-protocol connection. Requests
// sent by such a client go the whole way: socket worker, connection, server, processor, handler, and back.

#include "network_message_processor.h"
#include "request_handler.h"
#include "server_fixture.h"

#include "request.h"
#include "response.h"

#include <QPointer>

class UserSession;

class ProcessorFixture : public ServerFixture
{
protected:
    void SetUp() override;

    struct LoggedInClient : Client
    {
        UserSession *session = nullptr;
        qint64 userId = 0;
    };
    LoggedInClient loggedInClient(qint64 userId, ClientType::Value clientType = ClientType::Windows);

    // Sends the request and waits for the response of the type with the request's id; null when none came.
    template <class ResponseType>
    static std::shared_ptr<ResponseType> call(const Client &client, const client_server_protocol::Request &request)
    {
        client.client->send(request);
        std::shared_ptr<ResponseType> found;
        waitFor([&] {
            for (const auto &message : received(client)) {
                auto typed = std::dynamic_pointer_cast<ResponseType>(message);
                if (typed && typed->requestId() == request.requestId())
                    found = typed;
            }
            return found != nullptr;
        });
        return found;
    }

    // Starts the handler as the processor starts it and waits for its answer, until the handler has ended; null
    // when there is no handler, or it answered nothing or something of another type.
    template <class ResponseType>
    static std::shared_ptr<ResponseType> answerOf(RequestHandler *handler)
    {
        if (!handler)
            return nullptr;
        auto answer = std::make_shared<std::shared_ptr<client_server_protocol::Response>>();
        QObject::connect(handler, &RequestHandler::responseCreated, handler,
                         [answer](client_server_protocol::Response *response) { answer->reset(response); });
        const QPointer<RequestHandler> running = handler;
        handler->startAndDeleteLater();
        waitFor([&] { return *answer != nullptr || running.isNull(); });
        return std::dynamic_pointer_cast<ResponseType>(*answer);
    }

    // The answer to a logged-in user's request as the processor gives it, taken the processor's road (process):
    // the rule of the request's row judges first, and its refusal is the request's error answer; else the handler
    // answers, started as the processor starts it. Null when the answer is of another type or none came.
    template <class ResponseType>
    std::shared_ptr<ResponseType> dispatchedAnswer(qint64 userId, const QByteArray &userSessionId,
                                                   const client_server_protocol::Request &request)
    {
        RequestHandler *handler = nullptr;
        QSharedPointer<client_server_protocol::Response> refusal;
        m_processor->process(request, Requester{userId, userSessionId, {}}, [&](const RequestDispatch &dispatched) {
            if (dispatched.outcome == RequestDispatch::Refused)
                refusal = dispatched.errorResponse(request);
            else
                handler = dispatched.handler;
        });
        if (!refusal)
            return answerOf<ResponseType>(handler);
        return std::dynamic_pointer_cast<ResponseType>(std::shared_ptr<client_server_protocol::Response>(
            static_cast<client_server_protocol::Response *>(refusal->clone())));
    }

    static constexpr int kClientProtocolVersion = 21;

    NetworkMessageProcessor *m_processor = nullptr;
};
