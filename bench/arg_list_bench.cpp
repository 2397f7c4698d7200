// ArgList building and parsing: a typical 20-element message and a single 8 MiB byte array.
#include "arg_list.h"
#include "arg_reader.h"

#include <benchmark/benchmark.h>

namespace {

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
    ArgList args;
    args.appendInt32(42);
    args.appendInt64(1700000000000);
    args.appendInt64(987654321);
    args.appendBool(false);
    args.appendString(QStringLiteral("room name"));
    args.appendString(text);
    args.appendInt16(7);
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

struct Typical
{
    ArgList nested = nestedList();
    QByteArray chunk = QByteArray(256, 'c');
    QString text = QStringLiteral("Hello, this is a message text with \u00e9 and \u4e2d.");
    QList<qint64> ids = {1, 2, 3, 4, 5, 6, 7, 8};
};

void BM_TypicalAppendAndSerialize(benchmark::State &state)
{
    const Typical t;
    for (auto _ : state) {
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
        benchmark::DoNotOptimize(args.getArgList(10, &nested));
        if (reader.hasError())
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_TypicalParseAndRead);

void BM_LargeByteArrayAppendAndSerialize(benchmark::State &state)
{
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
        benchmark::DoNotOptimize(args.getByteArray(0, &value));
        benchmark::DoNotOptimize(value.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LargeByteArrayParseAndRead);

} // namespace

BENCHMARK_MAIN();
