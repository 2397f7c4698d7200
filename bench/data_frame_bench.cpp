// Reading frames must stay linear in the bytes received: many small frames in one buffer, one large frame arriving
// in small pieces, bytes without any signature, and a stream of mixed frames in socket-sized reads.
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

void readManySmallFrames(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray stream = smallFrames(count);
    for (auto _ : state) {
        DataFrameBuffer buffer;
        buffer.append(stream);
        int frames = 0;
        while (!DataFrame::readNextFrom(&buffer, DataFrame::MaxDataLength).isNull()) {
            ++frames;
        }
        if (frames != count) {
            state.SkipWithError("frames lost");
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.SetItemsProcessed(state.iterations() * count);
}

void readLargeFrameInPieces(benchmark::State &state)
{
    const qsizetype dataSize = state.range(0);
    const qsizetype piece = 1024;
    const QByteArray wire = DataFrame(QByteArray(dataSize, 'L')).toByteArray();
    for (auto _ : state) {
        DataFrameBuffer buffer;
        DataFrame frame;
        for (qsizetype at = 0; at < wire.size(); at += piece) {
            buffer.append(QByteArrayView(wire).sliced(at, std::min(piece, wire.size() - at)));
            frame = DataFrame::readNextFrom(&buffer, DataFrame::MaxDataLength);
        }
        if (frame.data().size() != dataSize) {
            state.SkipWithError("frame not read");
        }
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}

// The socket worker's pattern: a stream of frames of mixed sizes (mostly small requests, now and then a chunk of
// an upload) arrives in reads of the given size, and after each read every whole frame is taken.
QByteArray mixedStream()
{
    QByteArray stream;
    for (int i = 0; i < 2000; ++i) {
        const qsizetype size = i % 50 == 49 ? 64 * 1024 : 40 + (i * 37) % 400;
        stream += DataFrame(QByteArray(size, char('a' + i % 26))).toByteArray();
    }
    return stream;
}

void readStreamInReads(benchmark::State &state)
{
    const qsizetype readSize = state.range(0);
    const QByteArray stream = mixedStream();
    for (auto _ : state) {
        DataFrameBuffer buffer;
        int frames = 0;
        for (qsizetype at = 0; at < stream.size(); at += readSize) {
            buffer.append(QByteArrayView(stream).sliced(at, std::min(readSize, stream.size() - at)));
            while (!DataFrame::readNextFrom(&buffer, DataFrame::MaxDataLength).isNull()) {
                ++frames;
            }
        }
        if (frames != 2000) {
            state.SkipWithError("frames lost");
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.SetItemsProcessed(state.iterations() * 2000);
}

// A peer that sends bytes without any signature: until the largest frame's worth has come, every read searches
// the unread bytes for one.
void readUnframedInReads(benchmark::State &state)
{
    const qsizetype total = state.range(0);
    const qsizetype readSize = 1460;
    const QByteArray noise(readSize, 'x');
    for (auto _ : state) {
        DataFrameBuffer buffer;
        for (qsizetype at = 0; at < total; at += readSize) {
            buffer.append(noise);
            if (!DataFrame::readNextFrom(&buffer, DataFrame::MaxDataLength).isNull()) {
                state.SkipWithError("frame out of noise");
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * total);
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

BENCHMARK(readManySmallFrames)->Arg(1000)->Arg(10000);
BENCHMARK(readLargeFrameInPieces)->Arg(1 << 20)->Arg(4 << 20);
BENCHMARK(readStreamInReads)->Arg(1460)->Arg(16384);
BENCHMARK(readUnframedInReads)->Arg(1 << 20);
BENCHMARK(writeFrame)->Arg(64)->Arg(1 << 20);

BENCHMARK_MAIN();
