// Session and user messages as the server writes and reads them (message_bench.h):
//   - the login exchange: handshake request and response (with the server's full type list), login request and
//     response, and the UDP key event, counted as one exchange of five messages;
//   - a presence map of 1,000 users;
//   - a UserSet of 1,000 users;
//   - a thumbnail response of 100 thumbnails.
#include "handshake_request.h"
#include "handshake_response.h"
#include "login_request.h"
#include "login_response.h"
#include "message_bench.h"
#include "presence_statuses_response.h"
#include "udp_crypt_key_changed_event.h"
#include "user_thumbnails_response.h"
#include "users_by_user_ids_response.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <memory>
#include <vector>

using namespace client_server_protocol;
using namespace message_bench;

namespace {

QList<NetworkMessageType> allTypes()
{
    // Both handshake messages carry this whole list, so the cost of the exchange grows with the
    // number of message types.
    return NetworkMessageType::allTypes().values();
}

// The first argument pairs each request with its response: 1 for the handshake, 2 for the login.
// The key event answers nothing and has no such number.
Messages loginExchange()
{
    Messages messages;
    messages.emplace_back(new HandshakeRequest(1, 21, HostPort(QStringLiteral("chat.example.com"), 7000), allTypes()));
    messages.emplace_back(new HandshakeResponse(1, ResponseError(), 21, 21, HostPort(), QByteArray(16, '\x11'),
                                                allTypes()));
    messages.emplace_back(new LoginRequest(2, QStringLiteral("ann.smith"), QStringLiteral("correct horse battery"),
                                           ClientType::Windows, QString(), true));
    messages.emplace_back(new LoginResponse(2, LoginResponseStatus::Success, QByteArray(32, '\x22'), 42, false));
    messages.emplace_back(new UdpCryptKeyChangedEvent(QByteArray(32, '\x33')));
    return messages;
}

void BM_EncodeLoginExchange(benchmark::State &state)
{
    // The argument is evaluated before the call, so the messages are built before encodeAll
    // starts.
    encodeAll(state, loginExchange());
}
BENCHMARK(BM_EncodeLoginExchange);

void BM_DecodeLoginExchange(benchmark::State &state)
{
    decodeAll(state, loginExchange());
}
BENCHMARK(BM_DecodeLoginExchange);

Messages presenceMap()
{
    // Indexed by userId % 4, so the 1,000 users split evenly, 250 to a status: user 1 gets
    // Available, user 4 wraps round to Offline. Another status here needs another modulus below.
    static const PresenceStatus statuses[] = {PresenceStatus::Offline, PresenceStatus::Available,
                                              PresenceStatus::Away, PresenceStatus::BusyMeeting};
    QMap<qint64, PresenceStatus> map;
    // The keys are multiples of three, 3 to 3000, so the ids in the map are not consecutive.
    for (qint64 userId = 1; userId <= 1000; ++userId)
        map.insert(userId * 3, statuses[userId % 4]);
    return one<PresenceStatusesResponse>(7, map);
}

void BM_EncodePresenceMap1000(benchmark::State &state)
{
    encodeAll(state, presenceMap());
}
BENCHMARK(BM_EncodePresenceMap1000);

void BM_DecodePresenceMap1000(benchmark::State &state)
{
    decodeAll(state, presenceMap());
}
BENCHMARK(BM_DecodePresenceMap1000);

Messages userSet()
{
    QList<User> users;
    for (qint64 userId = 1; userId <= 1000; ++userId) {
        UserProperties properties;
        properties.setFirstName(QStringLiteral("First%1").arg(userId));
        properties.setLastName(QStringLiteral("Last%1").arg(userId));
        // The flag is true for every fiftieth user, 20 of the 1,000. The two times lie userId
        // milliseconds apart: user 50 gets 1700000000050 and 1700000000100.
        users.append(User(userId, QStringLiteral("user.%1").arg(userId), QString(), UserStatus::Active,
                          userId % 50 == 0, properties, 1700000000000 + userId, 1700000000000 + 2 * userId));
    }
    return one<UsersByUserIdsResponse>(8, UserSet(users));
}

void BM_EncodeUserSet1000(benchmark::State &state)
{
    encodeAll(state, userSet());
}
BENCHMARK(BM_EncodeUserSet1000);

void BM_DecodeUserSet1000(benchmark::State &state)
{
    decodeAll(state, userSet());
}
BENCHMARK(BM_DecodeUserSet1000);

// 100 thumbnails of 4 KiB each (a small JPEG is about that size).
Messages thumbnails()
{
    QMap<qint64, QByteArray> map;
    for (qint64 userId = 1; userId <= 100; ++userId) {
        // The bytes are undefined until the loop below has written them, so it must cover the full
        // size.
        QByteArray jpeg(4096, Qt::Uninitialized);
        // The step 131 is odd, so 256 consecutive bytes hold every byte value once before the
        // pattern repeats. userId * 17 moves the start: for user 1 the bytes begin 17, 148, 23,
        // the last being 279 & 0xFF.
        for (qsizetype i = 0; i < jpeg.size(); ++i)
            jpeg[i] = char((i * 131 + userId * 17) & 0xFF);
        map.insert(userId, jpeg);
    }
    return one<UserThumbnailsResponse>(9, map);
}

void BM_EncodeUserThumbnails100(benchmark::State &state)
{
    encodeAll(state, thumbnails());
}
BENCHMARK(BM_EncodeUserThumbnails100);

void BM_DecodeUserThumbnails100(benchmark::State &state)
{
    decodeAll(state, thumbnails());
}
BENCHMARK(BM_DecodeUserThumbnails100);

} // namespace

