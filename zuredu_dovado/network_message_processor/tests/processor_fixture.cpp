#include "processor_fixture.h"

#include "tcp_connection.h"
#include "user_session.h"

void ProcessorFixture::SetUp()
{
    ServerFixture::SetUp();
    m_processor = new NetworkMessageProcessor(server(), server());
}

ProcessorFixture::LoggedInClient ProcessorFixture::loggedInClient(qint64 userId, ClientType::Value clientType)
{
    LoggedInClient client;
    client.session = createSession(userId, clientType);
    client.userId = userId;
    static_cast<Client &>(client) = connectToSession(client.session);
    // As after a handshake: events reach only connections whose client announced a protocol version.
    if (client.connection)
        client.connection->setClientProtocolVersion(kClientProtocolVersion);
    return client;
}
