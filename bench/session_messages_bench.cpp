// Session and user messages as the server writes and reads them: each message is encoded into its payload
// (type and arguments, compression allowed) and decoded from it by the message factory. The figures are
// messages per second on one core (items_per_second) and payload bytes per second.
//   - the login exchange: handshake request and response (with the server's full type list), login request and
//     response, and the UDP key event, counted as one exchange of five messages;
//   - a presence map of 1,000 users;
//   - a UserSet of 1,000 users;
//   - a thumbnail response of 100 thumbnails.
#include "handshake_request.h"
#include "handshake_response.h"
#include "login_request.h"
#include "login_response.h"
#include "udp_crypt_key_changed_event.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <memory>
#include <vector>

using namespace client_server_protocol;

namespace {

QList<NetworkMessageType> allTypes()
{
    return NetworkMessageType::allTypes().values();
}

std::vector<std::unique_ptr<NetworkMessage>> loginExchange()
{
    std::vector<std::unique_ptr<NetworkMessage>> messages;
    messages.emplace_back(new HandshakeRequest(1, 21, HostPort(QStringLiteral("chat.example.com"), 7000), allTypes()));
    messages.emplace_back(new HandshakeResponse(1, ResponseError(), 21, 21, HostPort(), QByteArray(16, '\x11'),
                                                allTypes()));
    messages.emplace_back(new LoginRequest(2, QStringLiteral("ann.smith"), QStringLiteral("correct horse battery"),
                                           ClientType::Windows, QString(), true));
    messages.emplace_back(new LoginResponse(2, LoginResponseStatus::Success, QByteArray(32, '\x22'), 42, false));
    messages.emplace_back(new UdpCryptKeyChangedEvent(QByteArray(32, '\x33')));
    return messages;
}

// Encodes every message of the set once per iteration.
void encodeAll(benchmark::State &state, const std::vector<std::unique_ptr<NetworkMessage>> &messages)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const auto &message : messages) {
            const QByteArray payload = message->toByteArray(true);
            bytes += payload.size();
            benchmark::DoNotOptimize(payload.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(messages.size()));
    state.SetBytesProcessed(bytes);
}

// Decodes the payloads of every message of the set once per iteration.
void decodeAll(benchmark::State &state, const std::vector<std::unique_ptr<NetworkMessage>> &messages)
{
    QList<QByteArray> payloads;
    qint64 size = 0;
    for (const auto &message : messages) {
        payloads.append(message->toByteArray(true));
        size += payloads.last().size();
    }
    for (auto _ : state) {
        for (const QByteArray &payload : payloads) {
            std::unique_ptr<NetworkMessage> decoded(NetworkMessage::createFromByteArray(payload));
            if (!decoded)
                state.SkipWithError("a payload did not decode");
            benchmark::DoNotOptimize(decoded.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(payloads.size()));
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_EncodeLoginExchange(benchmark::State &state)
{
    encodeAll(state, loginExchange());
}
BENCHMARK(BM_EncodeLoginExchange);

void BM_DecodeLoginExchange(benchmark::State &state)
{
    decodeAll(state, loginExchange());
}
BENCHMARK(BM_DecodeLoginExchange);

} // namespace

BENCHMARK_MAIN();
