#pragma once

// A real server object over the engine fixture's SQLite file: its listener on 127.0.0.1 with a port the system
// chose and a certificate made once per test suite, framed-protocol clients over real TLS, and user sessions
// bound to their connections. Each test's server is deleted before its engine.

#include "engine_fixture.h"
#include "framed_test_client.h"
#include "zuredu_dovado.h"

#include "client_type.h"

#include <QList>
#include <QPointer>

#include <memory>

class OpensslTool;
class TcpConnection;
class UserSession;

namespace client_server_protocol {
class NetworkMessage;
}

class ServerFixture : public EngineFixture
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The configuration of the next startServer: the listener on 127.0.0.1:0 with the suite's certificate files.
    ZureduDovadoConfig config() const;
    // Builds the server (the one of SetUp is built by default) and starts its listeners.
    void startServer(const ZureduDovadoConfig &config);
    void stopServer();
    ZureduDovado *server() const { return m_server; }
    quint16 port() const;

    // A framed-protocol client connected over TLS; its connection in the pool exists once this returns.
    struct Client
    {
        std::shared_ptr<FramedTestClient> client;
        QPointer<TcpConnection> connection;
    };
    Client connectClient();
    // A session of the user, created as a login creates it.
    UserSession *createSession(qint64 userId, ClientType::Value clientType = ClientType::Windows,
                               const QString &clientDeviceToken = QString());
    // A new client whose connection is bound to the session.
    Client connectToSession(UserSession *session);
    // The messages the client has received so far, decoded; unknown payloads are left out.
    static QList<std::shared_ptr<client_server_protocol::NetworkMessage>> received(const Client &client);
    // Waits until the client has received a message of the type and gives the last one so far; null when none
    // came in time.
    template <class Message>
    static std::shared_ptr<Message> waitForMessage(const Client &client)
    {
        std::shared_ptr<Message> found;
        waitFor([&] {
            for (const auto &message : received(client)) {
                if (auto typed = std::dynamic_pointer_cast<Message>(message))
                    found = typed;
            }
            return found != nullptr;
        });
        return found;
    }
    // Waits until the client has received `count` frames.
    static bool waitForReceived(const Client &client, qsizetype count);
    // Runs the event loop until the predicate holds or the time is up.
    static bool waitFor(const std::function<bool()> &predicate);
    // Lets the event loop run a few turns: deferred deletions and 0 ms single shots happen.
    static void processEvents();

    ZureduDovado *m_server = nullptr;
    QList<Client> m_clients;

private:
    static OpensslTool *s_tool;
};
