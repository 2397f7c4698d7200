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

namespace {
// Runs the main thread's events until count steps were taken, or the ceiling ran out.
void takeSteps(const QStringList &taken, int count)
{
    QDeadlineTimer deadline(waitCeilingMs(10000));
    while (taken.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

// Callers without an account cost nothing to multiply: however many networks queue a step, they stand as one owner
// beside the users, so a user who comes after them is served after one of theirs. Among owners level with each
// other, the one who came first goes first, whatever the names ("u9" came before "u10", which sorts first).
TEST(RequestTurnsStepsTest, CallersWithoutAnAccountShareOnePlaceAndOwnersLevelGoByArrival)
{
    RequestTurns *turns = RequestTurns::instance();
    QStringList taken;
    QObject guard;
    for (int i = 0; i < 300; ++i) {
        const QHostAddress address(QStringLiteral("127.40.%1.%2").arg(i / 200).arg(i % 200 + 1));
        turns->enlist(RequestTurns::addressOwner(address), &guard,
                      [&taken, i] { taken.append(QStringLiteral("caller %1").arg(i)); });
    }
    turns->enlist(RequestTurns::userOwner(9), &guard, [&taken] { taken.append(QStringLiteral("u9")); });
    turns->enlist(RequestTurns::userOwner(10), &guard, [&taken] { taken.append(QStringLiteral("u10")); });
    takeSteps(taken, 302);
    ASSERT_EQ(taken.size(), 302);
    EXPECT_EQ(taken.mid(0, 4), QStringList({QStringLiteral("caller 0"), QStringLiteral("u9"), QStringLiteral("u10"),
                                            QStringLiteral("caller 200")}))
        << "the two networks take the callers' place in turn";
    EXPECT_EQ(turns->waitingConnectionCount(), 0);
}

// An address is its network's: an IPv4 /24, an IPv6 /64 (an IPv4 address mapped into IPv6 is the IPv4 one).
TEST(RequestTurnsStepsTest, AnAddressOwnerIsItsNetwork)
{
    const struct {
        const char *first;
        const char *second;
        bool isSameOwner;
    } rows[] = {
        {"127.40.1.5", "127.40.1.77", true},
        {"127.40.1.5", "127.40.2.5", false},
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff::9", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"::ffff:10.1.2.3", "10.1.2.200", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.first) + " ~ " + row.second);
        EXPECT_EQ(RequestTurns::addressOwner(QHostAddress(QString::fromLatin1(row.first)))
                      == RequestTurns::addressOwner(QHostAddress(QString::fromLatin1(row.second))),
                  row.isSameOwner);
    }
    EXPECT_NE(RequestTurns::addressOwner(QHostAddress(QStringLiteral("10.1.2.3"))), RequestTurns::userOwner(1));
}
