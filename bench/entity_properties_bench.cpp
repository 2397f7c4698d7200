// Text message properties: the blob of every stored message. Encoding and decoding with many read marks and
// reactions, and the read-marks-only decoder the storage uses to list read marks over many messages.
#include "text_message_properties.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one properties object whose size depends on the number of read marks, then times turning
// it into bytes, reading all of it back, and reading back the marks alone. The two decoders get
// equal blobs for equal arguments, encoded before timing starts, so their times show what the
// narrower decoder saves.
constexpr int ReactionGroups = 32;

TextMessageProperties makeProperties(int readMarks)
{
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(1700000000000);
    TextMessageReadTimestamps marks;
    // Keys rise from 1000, so the end is the right insertion hint for each new mark and the map is
    // filled by appending.
    for (int i = 0; i < readMarks; ++i)
        marks.insert(marks.cend(), 1000 + i, 1700000000000 + i);
    properties.setTextMessageReadTimestamps(marks);
    properties.setIssueAssignees(FlatSet<qint64>{3, 5, 8});
    properties.setDateTimeDuration(DateTimeDuration(1700000000000, 3600000));
    TextMessageUserReactions reactions;
    // 32 groups, group g with g + 1 reactions.
    qint64 userId = 1;
    // The groups hold 1 + 2 + ... + 32 = 528 reactions, each by a different user, since userId
    // rises with every reaction and never starts again.
    for (int g = 0; g < ReactionGroups; ++g) {
        const QString text = QString::number(g) + QChar(0x1F44D);
        for (int r = 0; r <= g; ++r)
            reactions.setUserReaction(userId++, text);
    }
    properties.setUserReactions(reactions);
    return properties;
}

void BM_TextMessagePropertiesEncode(benchmark::State &state)
{
    const TextMessageProperties properties = makeProperties(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = properties.toByteArray();
        bytes += encoded.size();
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.SetBytesProcessed(bytes);
}

void BM_TextMessagePropertiesDecode(benchmark::State &state)
{
    const QByteArray encoded = makeProperties(int(state.range(0))).toByteArray();
    for (auto _ : state) {
        const TextMessageProperties decoded = TextMessageProperties::fromByteArray(encoded);
        benchmark::DoNotOptimize(&decoded);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * encoded.size());
}

void BM_TextMessageReadTimestampsOnly(benchmark::State &state)
{
    const QByteArray encoded = makeProperties(int(state.range(0))).toByteArray();
    for (auto _ : state) {
        const TextMessageReadTimestamps marks = TextMessageProperties::textMessageReadTimestampsFromByteArray(encoded);
        benchmark::DoNotOptimize(&marks);
    }
    // Counts the whole blob, not just the marks, so the rate compares with that of the full
    // decoder.
    state.SetBytesProcessed(qint64(state.iterations()) * encoded.size());
}

} // namespace

// The argument is the number of read marks. At 0 the blob still carries the 528 reactions and the
// other fields, which gives the cost without marks.
BENCHMARK(BM_TextMessagePropertiesEncode)->Arg(0)->Arg(100)->Arg(10000);
BENCHMARK(BM_TextMessagePropertiesDecode)->Arg(0)->Arg(100)->Arg(10000);
BENCHMARK(BM_TextMessageReadTimestampsOnly)->Arg(0)->Arg(100)->Arg(10000);

BENCHMARK_MAIN();
