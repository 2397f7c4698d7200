// ArgList building and parsing: a typical 20-element message, and 8 MiB of arguments in three shapes: a single byte
// array, the widest list (Bool elements of two bytes each) and the deepest nesting (lists inside lists to the
// nesting limit, the innermost holding the Bools).
#include "arg_list.h"
#include "arg_reader.h"

#include <benchmark/benchmark.h>

namespace {

// Built on the first call and kept for the process. The benchmarks fetch it before their timed
// loops, so filling it is not measured.
const QByteArray &payload8MiB()
{
    static const QByteArray bytes(8 * 1024 * 1024, 'x');
    return bytes;
}

ArgList nestedList()
{
    ArgList nested;
    nested.appendInt64(123456789);
    nested.appendString(QStringLiteral("nested"));
    nested.appendBool(true);
    return nested;
}

// A request-like message: ids, flags, texts, a small attachment chunk and a nested record.
ArgList typicalMessage(const ArgList &nested, const QByteArray &chunk, const QString &text,
                       const QList<qint64> &ids)
{
    // BM_TypicalParseAndRead depends on this order: it reads the first ten elements by type and
    // then takes the nested list at index 10. Inserting or moving an element up to there means
    // changing that benchmark too.
    ArgList args;
    args.appendInt32(42);
    args.appendInt64(1700000000000);
    args.appendInt64(987654321);
    args.appendBool(false);
    args.appendString(QStringLiteral("room name"));
    args.appendString(text);
    args.appendInt16(7);
    // 0x8001 is 32769, above the largest signed 16-bit value, so the element needs its unsigned
    // type. The same holds for 4000000000 in 32 bits further down.
    args.appendUInt16(0x8001);
    args.appendInt32(-1);
    args.appendByteArray(chunk);
    args.appendArgList(nested);
    args.appendInt64List(ids);
    args.appendDouble(3.25);
    args.appendInt8(3);
    args.appendUInt32(4000000000u);
    args.appendString(QStringLiteral("user@example.com"));
    args.appendStringList({QStringLiteral("a"), QStringLiteral("bc")});
    args.appendSize(QSize(640, 480));
    args.appendInt64(5);
    args.appendBool(true);
    return args;
}

// The parts of the message, made once before the timed loop, so that their construction does not
// count as appending.
struct Typical
{
    ArgList nested = nestedList();
    QByteArray chunk = QByteArray(256, 'c');
    // Contains a character of two and one of three UTF-8 bytes, so the text is not plain ASCII.
    QString text = QStringLiteral("Hello, this is a message text with \u00e9 and \u4e2d.");
    QList<qint64> ids = {1, 2, 3, 4, 5, 6, 7, 8};
};

void BM_TypicalAppendAndSerialize(benchmark::State &state)
{
    const Typical t;
    for (auto _ : state) {
        // A new list in each pass, so the figure covers both the twenty appends and the
        // serialization.
        const ArgList args = typicalMessage(t.nested, t.chunk, t.text, t.ids);
        benchmark::DoNotOptimize(args.toByteArray().constData());
    }
}
BENCHMARK(BM_TypicalAppendAndSerialize);

void BM_TypicalParse(benchmark::State &state)
{
    const Typical t;
    const QByteArray bytes = typicalMessage(t.nested, t.chunk, t.text, t.ids).toByteArray();
    for (auto _ : state) {
        // Parsing starts from an empty list each time, so its construction and destruction are
        // part of the figure.
        ArgList args;
        benchmark::DoNotOptimize(ArgList::fromByteArray(bytes, &args));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TypicalParse);

void BM_TypicalParseAndRead(benchmark::State &state)
{
    const Typical t;
    const QByteArray bytes = typicalMessage(t.nested, t.chunk, t.text, t.ids).toByteArray();
    for (auto _ : state) {
        ArgList args;
        ArgList::fromByteArray(bytes, &args);
        ArgReader reader(args);
        // The types must follow the order in typicalMessage. DoNotOptimize keeps the compiler from
        // dropping reads whose values are not used.
        benchmark::DoNotOptimize(reader.readInt32());
        benchmark::DoNotOptimize(reader.readInt64());
        benchmark::DoNotOptimize(reader.readInt64());
        benchmark::DoNotOptimize(reader.readBool());
        benchmark::DoNotOptimize(reader.readString());
        benchmark::DoNotOptimize(reader.readString());
        benchmark::DoNotOptimize(reader.readInt16());
        benchmark::DoNotOptimize(reader.readUInt16());
        benchmark::DoNotOptimize(reader.readInt32());
        benchmark::DoNotOptimize(reader.readByteArray());
        ArgList nested;
        // Taken by index from the list rather than through the reader: ten elements precede it, at
        // indexes 0 to 9.
        benchmark::DoNotOptimize(args.getArgList(10, &nested));
        // One check after the last read, so that a mismatch of types shows as an error and not as
        // a time.
        if (reader.hasError())
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_TypicalParseAndRead);

void BM_LargeByteArrayAppendAndSerialize(benchmark::State &state)
{
    // Fetched ahead of the loop; what is timed is appending the 8 MiB array to a new list and
    // serializing that list.
    const QByteArray &payload = payload8MiB();
    for (auto _ : state) {
        ArgList args;
        args.appendByteArray(payload);
        benchmark::DoNotOptimize(args.toByteArray().constData());
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_LargeByteArrayAppendAndSerialize);

void BM_LargeByteArrayParse(benchmark::State &state)
{
    ArgList source;
    source.appendByteArray(payload8MiB());
    // Serialized once beforehand, so the loop measures parsing alone.
    const QByteArray bytes = source.toByteArray();
    for (auto _ : state) {
        ArgList args;
        benchmark::DoNotOptimize(ArgList::fromByteArray(bytes, &args));
    }
}
BENCHMARK(BM_LargeByteArrayParse);

void BM_LargeByteArrayParseAndRead(benchmark::State &state)
{
    ArgList source;
    source.appendByteArray(payload8MiB());
    const QByteArray bytes = source.toByteArray();
    for (auto _ : state) {
        ArgList args;
        QByteArray value;
        ArgList::fromByteArray(bytes, &args);
        // The difference to BM_LargeByteArrayParse is the cost of getting the array out of the
        // parsed list.
        benchmark::DoNotOptimize(args.getByteArray(0, &value));
        benchmark::DoNotOptimize(value.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LargeByteArrayParseAndRead);

// Arguments of 8 MiB that are nothing but Bool elements: the most elements the bytes can hold.
const QByteArray &widestBytes()
{
    static const QByteArray bytes = [] {
        ArgList args;
        // Two bytes per Bool, so 8388608 / 2 = 4194304 elements.
        for (qsizetype i = 0; i < payload8MiB().size() / 2; ++i)
            args.appendBool(i % 2 == 0);
        return args.toByteArray();
    }();
    return bytes;
}

// Arguments of 8 MiB nested as deep as received bytes may nest, the innermost list holding the Bools.
const QByteArray &deepestBytes()
{
    static const QByteArray bytes = [] {
        constexpr qsizetype kLevels = ArgList::MaxNestingDepth + 1;
        ArgList inner;
        // Sets aside 5 bytes per level and fills the rest with Bools of two bytes. A depth of 10,
        // for example, would give 11 levels, 55 bytes set aside and 4194276 Bools.
        for (qsizetype i = 0; i < (payload8MiB().size() - 5 * kLevels) / 2; ++i)
            inner.appendBool(true);
        // Each pass puts the list so far into a new one as its single element. Together with the
        // innermost list this gives MaxNestingDepth + 1 lists, the number in kLevels.
        for (int level = 0; level < ArgList::MaxNestingDepth; ++level) {
            ArgList outer;
            outer.appendArgList(inner);
            inner = outer;
        }
        return inner.toByteArray();
    }();
    return bytes;
}

void BM_WidestListParse(benchmark::State &state)
{
    // The first call builds the bytes, which takes millions of appends, so it has to stay outside
    // the loop.
    const QByteArray &bytes = widestBytes();
    for (auto _ : state) {
        ArgList args;
        benchmark::DoNotOptimize(ArgList::fromByteArray(bytes, &args));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_WidestListParse)->Unit(benchmark::kMillisecond);

// A reader taking every element in order, as a decoder of a list does.
void BM_WidestListParseAndRead(benchmark::State &state)
{
    const QByteArray &bytes = widestBytes();
    for (auto _ : state) {
        // The reader works straight from the bytes here, without a separate call to
        // ArgList::fromByteArray.
        ArgReader reader(bytes);
        qsizetype trues = 0;
        while (reader.hasNext())
            trues += reader.readBool() ? 1 : 0;
        // The count depends on each value read, which keeps the reads from being optimized away.
        benchmark::DoNotOptimize(trues);
        if (reader.hasError())
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_WidestListParseAndRead)->Unit(benchmark::kMillisecond);

void BM_DeepestNestingParse(benchmark::State &state)
{
    const QByteArray &bytes = deepestBytes();
    for (auto _ : state) {
        ArgList args;
        // The result is checked because a refusal, for instance for nesting beyond the limit,
        // could end early and pass for a fast parse.
        if (!ArgList::fromByteArray(bytes, &args))
            state.SkipWithError("refused");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DeepestNestingParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
