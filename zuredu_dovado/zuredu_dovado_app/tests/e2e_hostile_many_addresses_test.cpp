// End to end, against the real program: one peer with hundreds of addresses of its own (every one of the loopback
// network binds, as every one of an IPv6 /64 would). Connections that never log in, one from each address, stream
// the largest frames a newcomer may send, each a request that needs a login and is refused with a text naming it
// whole: the users pinging meanwhile wait for one of those refusals at a time, not for one of each address.
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "data_frame.h"
#include "server_error_event.h"
#include "users_by_user_ids_request.h"

#include <QHostAddress>

#include <algorithm>
#include <memory>
#include <vector>

using namespace client_server_protocol;

namespace e2e_hostile_many_addresses {
namespace {

// The largest payload a connection may send before it logs in.
constexpr qsizetype kPreLoginMaxPayload = 65536;
constexpr qint64 kFirstMissingId = 5000000000;

// The i-th address of the peer's network 127.40.0.0/16, 127.40.0.1 on; 250 of them to each /24.
QHostAddress floodAddress(int i)
{
    return QHostAddress(QStringLiteral("127.40.%1.%2").arg(i / 250).arg(1 + i % 250));
}

// A frame of a UsersByUserIdsRequest naming as many ids as a newcomer's payload holds.
QByteArray largestPreLoginFrame()
{
    const auto payloadOf = [](qint64 idCount) {
        QList<qint64> ids;
        for (qint64 id = kFirstMissingId; id < kFirstMissingId + idCount; ++id)
            ids.append(id);
        return UsersByUserIdsRequest(1, FlatSet<qint64>(ids)).toByteArray(false);
    };
    qint64 idCount = 1000;
    const qsizetype perId = (payloadOf(idCount + 100).size() - payloadOf(idCount).size()) / 100;
    idCount += (kPreLoginMaxPayload - payloadOf(idCount).size()) / std::max<qsizetype>(1, perId);
    QByteArray payload = payloadOf(idCount);
    while (payload.size() > kPreLoginMaxPayload)
        payload = payloadOf(--idCount);
    return DataFrame(payload).toByteArray();
}

class E2eHostileManyAddressesTest : public E2eTeamFixture
{ };

// The flood's connections are past their handshakes before the bystanders' baseline; each then keeps a frame or two
// on its way (it writes the next once the system has taken the one before), and the attack lasts until every one of
// them has had its refusals. The main thread takes the newcomers as one caller, in turn by network, and each refusal
// costs it about half a millisecond. What held the users was the socket workers: each refusal, some 80,000
// characters naming 7,000 ids, was converted and compressed by the newcomer's worker, a millisecond or two a frame
// for each of the 37 newcomers a worker carries, and the users' connections on those workers waited for all of them
// (release build, at a load of 14 to 22 on 8 cores: p99 on the pings' own way 318 and 2,154 ms, wall 1.1 and 5.6 s,
// against 7 and 8 ms before; the workers' time two fifths in zlib). Long refusals are encoded on the pool now, in
// the turn of the newcomer's network there.
TEST_F(E2eHostileManyAddressesTest, NewcomersFromManyAddressesHoldNoLoggedInUser)
{
    constexpr int kAddresses = 300;
    constexpr int kRefusalsEach = 10;
    const QByteArray frame = largestPreLoginFrame();
    ASSERT_GT(frame.size(), kPreLoginMaxPayload - 64);

    std::vector<std::unique_ptr<E2eClient>> flood;
    for (int i = 0; i < kAddresses; ++i)
        flood.push_back(std::make_unique<E2eClient>(port(), floodAddress(i)));
    ASSERT_EQ(handshakeAll(flood), kAddresses);

    std::vector<int> refusals(flood.size(), 0);
    bool allRefused = false;
    const BystanderFigures figures = whileBystandersPing([&] {
        allRefused = E2eClient::waitFor(
            [&] {
                bool done = true;
                for (size_t i = 0; i < flood.size(); ++i) {
                    E2eClient &client = *flood[i];
                    refusals[i] += int(client.payloads().size());
                    client.forgetReceived();
                    if (refusals[i] >= kRefusalsEach || !client.isConnected())
                        continue;
                    done = false;
                    if (client.bytesToWrite() < frame.size())
                        client.sendRaw(frame);
                }
                return done;
            },
            300000);
    });
    ASSERT_TRUE(figures.pinging);
    figures.print("before the newcomers",
                  QStringLiteral("during %1 newcomers from as many addresses, each streaming %2-byte frames")
                      .arg(kAddresses)
                      .arg(frame.size())
                      .toStdString());

    EXPECT_TRUE(allRefused);
    const int connected = int(std::count_if(flood.cbegin(), flood.cend(), [](const auto &c) { return c->isConnected(); }));
    EXPECT_EQ(connected, kAddresses);
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    EXPECT_TRUE(withinTheRule(figures.aliceBefore, figures.aliceDuring));
    EXPECT_TRUE(withinTheRule(figures.adminBefore, figures.adminDuring));
}

} // namespace
} // namespace e2e_hostile_many_addresses
