#pragma once

// The server fixture with the network message processor attached as the application attaches it, and logged-in
// clients: a session of the user created as a login creates it, bound to a new framed-protocol connection. Requests
// sent by such a client go the whole way: socket worker, connection, server, processor, handler, and back.

#include "network_message_processor.h"
#include "server_fixture.h"

#include "request.h"
#include "response.h"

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

    static constexpr int kClientProtocolVersion = 21;

    NetworkMessageProcessor *m_processor = nullptr;
};
