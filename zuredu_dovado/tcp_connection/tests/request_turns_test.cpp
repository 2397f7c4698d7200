#include "handshake_request.h"
#include "request_turns.h"
#include "tcp_connection_fixture.h"
#include "tcp_listener.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QStringList>

#include <stdexcept>

using client_server_protocol::HandshakeRequest;
using client_server_protocol::NetworkMessageType;

namespace {
using RequestTurnsTest = TcpConnectionFixture;

HandshakeRequest handshake()
{
    return HandshakeRequest(1, 21, HostPort(), {NetworkMessageType::HandshakeRequest});
}

// The events of the main thread until the handling of a message throws, as a failing database read does; the
// program's event filter logs such a failure and the loop goes on.
bool runUntilAHandlingThrows(int ceilingMsec)
{
    QDeadlineTimer deadline(ceilingMsec);
    while (!deadline.hasExpired()) {
        try {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } catch (const std::runtime_error &) {
            return true;
        }
    }
    return false;
}
} // namespace

// A handling that throws leaves the line as it found it: the owner's other connections (here another client from
// the same address) and the connection's own next messages still get their turns.
TEST_F(RequestTurnsTest, AHandlingThatThrowsLeavesTheOwnersLaterMessagesTheirTurns)
{
    bool hasThrown = false;
    m_onMessage = [&](const client_server_protocol::NetworkMessage &, TcpConnection *) {
        if (!hasThrown) {
            hasThrown = true;
            throw std::runtime_error("the database failed");
        }
    };
    FramedTestClient *first = connectClient();
    first->send(handshake());
    ASSERT_TRUE(runUntilAHandlingThrows(waitMsec()));
    ASSERT_EQ(m_received.size(), 1);

    FramedTestClient *second = connectClient();
    second->send(handshake());
    EXPECT_TRUE(waitForReceived(2)) << m_received.size();
    first->send(handshake());
    EXPECT_TRUE(waitForReceived(3)) << m_received.size();
    second->send(handshake());
    EXPECT_TRUE(waitForReceived(4)) << m_received.size();
    EXPECT_EQ(RequestTurns::instance()->waitingConnectionCount(), 0);
}

// Another door's requests (the web's) wait in the same line as framed messages: an owner who joins while another
// has many steps waiting is served after that owner's next one, not after all of them; a step whose guard went
// meanwhile is passed over.
TEST(RequestTurnsStepsTest, AnOwnerWhoJoinsIsServedBeforeTheOthersQueuedStepsAndAGoneGuardIsPassedOver)
{
    RequestTurns *turns = RequestTurns::instance();
    QStringList taken;
    QObject guard;
    const QByteArray flooder = RequestTurns::userOwner(1);
    for (int i = 0; i < 4; ++i)
        turns->enlist(flooder, &guard, [&taken, i] { taken.append(QStringLiteral("flood %1").arg(i)); });
    auto *gone = new QObject;
    turns->enlist(RequestTurns::addressOwner(QHostAddress::LocalHost), gone,
                  [&taken] { taken.append(QStringLiteral("gone")); });
    delete gone;
    turns->enlist(RequestTurns::userOwner(2), &guard, [&taken] { taken.append(QStringLiteral("other")); });

    QDeadlineTimer deadline(waitCeilingMs(10000));
    while (taken.size() < 5 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(taken, QStringList({QStringLiteral("flood 0"), QStringLiteral("other"), QStringLiteral("flood 1"),
                                  QStringLiteral("flood 2"), QStringLiteral("flood 3")}));
    EXPECT_EQ(turns->waitingConnectionCount(), 0);
}
