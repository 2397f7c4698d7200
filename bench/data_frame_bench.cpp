// Reading frames must stay linear in the bytes received: many small frames in one buffer, and one large
// frame arriving in small pieces, on both kinds of receive buffer.
#include "data_frame.h"
#include "data_frame_buffer.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

QByteArray smallFrames(int count)
{
    QByteArray stream;
    const QByteArray frame = DataFrame(QByteArray(32, 'm')).toByteArray();
    stream.reserve(frame.size() * count);
    for (int i = 0; i < count; ++i) {
        stream += frame;
    }
    return stream;
}

template<typename Buffer>
void readManySmallFrames(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray stream = smallFrames(count);
    for (auto _ : state) {
        Buffer buffer;
        buffer.append(stream);
        int frames = 0;
        while (!DataFrame::readFrom(&buffer, DataFrame::MaxDataLength).isNull()) {
            ++frames;
        }
        if (frames != count) {
            state.SkipWithError("frames lost");
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.SetItemsProcessed(state.iterations() * count);
}

template<typename Buffer>
void readLargeFrameInPieces(benchmark::State &state)
{
    const qsizetype dataSize = state.range(0);
    const qsizetype piece = 1024;
    const QByteArray wire = DataFrame(QByteArray(dataSize, 'L')).toByteArray();
    for (auto _ : state) {
        Buffer buffer;
        DataFrame frame;
        for (qsizetype at = 0; at < wire.size(); at += piece) {
            buffer.append(QByteArrayView(wire).sliced(at, std::min(piece, wire.size() - at)));
            frame = DataFrame::readFrom(&buffer, DataFrame::MaxDataLength);
        }
        if (frame.data().size() != dataSize) {
            state.SkipWithError("frame not read");
        }
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}

void writeFrame(benchmark::State &state)
{
    const DataFrame frame(QByteArray(state.range(0), 'w'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.toByteArray());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK_TEMPLATE(readManySmallFrames, DataFrameBuffer)->Arg(1000)->Arg(10000);
BENCHMARK_TEMPLATE(readManySmallFrames, QByteArray)->Arg(1000)->Arg(10000);
BENCHMARK_TEMPLATE(readLargeFrameInPieces, DataFrameBuffer)->Arg(1 << 20)->Arg(4 << 20);
BENCHMARK_TEMPLATE(readLargeFrameInPieces, QByteArray)->Arg(1 << 20)->Arg(4 << 20);
BENCHMARK(writeFrame)->Arg(64)->Arg(1 << 20);

BENCHMARK_MAIN();
