// The message codec and the text message serializer on typical traffic: one text message with 200 characters
// of text, a page of 100 such messages, and a 1 MiB attachment chunk, each encoded and decoded plain and
// compressed. Until the chat message classes exist, encoding runs on a stand-in class with the arguments of the
// real messages (the serialized message, the serialized page, the chunk bytes), and decoding on a
// ServerErrorEvent whose one argument is as long; the serializer is measured on its own.
#include "arg_list.h"
#include "network_message.h"
#include "server_error_event.h"
#include "text_message_serializer.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <memory>

using namespace client_server_protocol;

namespace {

TextMessage textMessage(qint64 id)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QChar(u'a' + (i * 7 + int(id)) % 26);
    return TextMessage(id, 3, 4, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, TextMessageProperties(),
                       1700000000000 + id, 1700000000000 + id);
}

const TextMessageSet &page()
{
    static const TextMessageSet set = [] {
        QList<TextMessage> list;
        for (int i = 1; i <= 100; ++i)
            list.append(textMessage(i));
        return TextMessageSet(list);
    }();
    return set;
}

// Any type with the given arguments, as the chat message classes will write them.
class ArgsMessage : public NetworkMessage
{
public:
    ArgsMessage(NetworkMessageType type, const ArgList &args)
        : NetworkMessage(type, false)
        , m_args(args)
    {
    }
    ArgList toArgs() const override { return m_args; }
    QString toString() const override { return QString(); }

private:
    ArgList m_args;
};

// Printable characters with some repetition, like text; a chunk of random bytes compresses less, text more.
QString filler(qsizetype size)
{
    QRandomGenerator random(7);
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = QChar(u' ' + char16_t(random.bounded(random.bounded(4) == 0 ? 94 : 8)));
    return text;
}

// The payload sizes: the argument bytes of one text message event, of a page response and of a chunk.
enum Payload { SingleTextMessage, TextMessagePage, AttachmentChunk };

const ServerErrorEvent &event(Payload payload)
{
    static const ServerErrorEvent single(filler(TextMessageSerializer::toByteArray(textMessage(1)).size()));
    static const ServerErrorEvent pageEvent(filler(TextMessageSerializer::toByteArray(page(), 2147483647, nullptr).size()));
    static const ServerErrorEvent chunk(filler(1024 * 1024));
    switch (payload) {
    case SingleTextMessage: return single;
    case TextMessagePage: return pageEvent;
    default: return chunk;
    }
}

const ArgsMessage &realMessage(Payload payload)
{
    static const ArgsMessage single = [] {
        ArgList args;
        args.appendByteArray(TextMessageSerializer::toByteArray(textMessage(1)));
        return ArgsMessage(NetworkMessageType::TextMessageCreatedEvent, args);
    }();
    static const ArgsMessage pageResponse = [] {
        ArgList args;
        args.appendInt32(17);
        args.appendByteArray(TextMessageSerializer::toByteArray(page(), 2147483647, nullptr));
        return ArgsMessage(NetworkMessageType::TextMessagesInRoomResponse, args);
    }();
    static const ArgsMessage chunk = [] {
        // Attachments are mostly compressed formats already: random bytes.
        QByteArray data(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(11);
        random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        ArgList args;
        args.appendInt32(17);
        args.appendByteArray(data);
        return ArgsMessage(NetworkMessageType::AttachmentChunkResponse, args);
    }();
    switch (payload) {
    case SingleTextMessage: return single;
    case TextMessagePage: return pageResponse;
    default: return chunk;
    }
}

void BM_Encode(benchmark::State &state)
{
    const ArgsMessage &message = realMessage(Payload(state.range(0)));
    const bool compress = state.range(1) != 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray payload = message.toByteArray(compress);
        bytes += payload.size();
        benchmark::DoNotOptimize(payload.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}

void BM_Decode(benchmark::State &state)
{
    const bool compress = state.range(1) != 0;
    const QByteArray payload = event(Payload(state.range(0))).toByteArray(compress);
    for (auto _ : state) {
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        benchmark::DoNotOptimize(message.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void payloadArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"payload", "compressed"});
    for (int payload : {SingleTextMessage, TextMessagePage, AttachmentChunk})
        for (int compressed : {0, 1})
            benchmark->Args({payload, compressed});
}

BENCHMARK(BM_Encode)->Apply(payloadArguments);
BENCHMARK(BM_Decode)->Apply(payloadArguments);

void BM_SerializeTextMessage(benchmark::State &state)
{
    const TextMessage message = textMessage(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMessageSerializer::toByteArray(message).constData());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerializeTextMessage);

void BM_DeserializeTextMessage(benchmark::State &state)
{
    const QByteArray bytes = TextMessageSerializer::toByteArray(textMessage(1));
    for (auto _ : state) {
        TextMessage message;
        benchmark::DoNotOptimize(TextMessageSerializer::fromByteArray(bytes, &message));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeserializeTextMessage);

void BM_SerializeTextMessagePage(benchmark::State &state)
{
    for (auto _ : state) {
        int count = 0;
        benchmark::DoNotOptimize(TextMessageSerializer::toByteArray(page(), 7549747, &count).constData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerializeTextMessagePage);

void BM_DeserializeTextMessagePage(benchmark::State &state)
{
    const QByteArray bytes = TextMessageSerializer::toByteArray(page(), 2147483647, nullptr);
    for (auto _ : state) {
        TextMessageSet set;
        benchmark::DoNotOptimize(TextMessageSerializer::fromByteArray(bytes, &set));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeserializeTextMessagePage);

} // namespace

BENCHMARK_MAIN();
