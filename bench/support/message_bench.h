#pragma once

// Encoding and decoding of whole client/server messages, as the server writes and reads them: each message is
// encoded into its payload (type and arguments, compression allowed) and decoded from it by the message factory.
// The figures: messages per second on one core (items_per_second) and payload bytes per second.

#include "network_message.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

namespace message_bench {

using Messages = std::vector<std::unique_ptr<client_server_protocol::NetworkMessage>>;

// Encodes every message of the set once per iteration, compressed where the message allows it (or never, for a
// client that takes no compression).
inline void encodeAll(benchmark::State &state, const Messages &messages, bool isCompressionAllowed = true)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const auto &message : messages) {
            const QByteArray payload = message->toByteArray(isCompressionAllowed);
            bytes += payload.size();
            benchmark::DoNotOptimize(payload.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(messages.size()));
    state.SetBytesProcessed(bytes);
}

// Decodes the payloads of every message of the set once per iteration.
inline void decodeAll(benchmark::State &state, const Messages &messages)
{
    QList<QByteArray> payloads;
    qint64 size = 0;
    for (const auto &message : messages) {
        payloads.append(message->toByteArray(true));
        size += payloads.last().size();
    }
    for (auto _ : state) {
        for (const QByteArray &payload : payloads) {
            std::unique_ptr<client_server_protocol::NetworkMessage> decoded(
                client_server_protocol::NetworkMessage::createFromByteArray(payload));
            if (!decoded)
                state.SkipWithError("a payload did not decode");
            benchmark::DoNotOptimize(decoded.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(payloads.size()));
    state.SetBytesProcessed(state.iterations() * size);
}

// One message as a set.
template <typename Message, typename... Args>
Messages one(Args &&...args)
{
    Messages messages;
    messages.emplace_back(new Message(std::forward<Args>(args)...));
    return messages;
}

} // namespace message_bench
