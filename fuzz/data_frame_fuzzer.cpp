// Feeds bytes to the frame reader whole and in pieces of varying size, appended as byte arrays or as views and
// read frame by frame (readFrom) or past dropped frames (readNextFrom): every way must yield the same frames, and
// every frame must re-encode to the very bytes it was read from.
#include "data_frame.h"
#include "data_frame_buffer.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

// A null frame also follows a frame dropped for its checksum; reading goes on while the buffer shrinks.
void drain(DataFrameBuffer *buffer, qint32 limit, QList<QByteArray> *frames)
{
    for (;;) {
        const qsizetype before = buffer->size();
        const DataFrame frame = DataFrame::readFrom(buffer, limit);
        if (!frame.isNull()) {
            frames->append(frame.data());
        } else if (buffer->size() == before) {
            return;
        }
    }
}

void drainNext(DataFrameBuffer *buffer, qint32 limit, QList<QByteArray> *frames)
{
    for (DataFrame frame = DataFrame::readNextFrom(buffer, limit); !frame.isNull();
         frame = DataFrame::readNextFrom(buffer, limit)) {
        frames->append(frame.data());
    }
}

QList<QByteArray> readInPieces(const QByteArray &input, qint32 limit, quint32 seed, bool asViews)
{
    DataFrameBuffer buffer;
    QList<QByteArray> frames;
    qsizetype at = 0;
    while (at < input.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = std::min<qsizetype>(1 + (seed >> 16) % 40, input.size() - at);
        if (asViews) {
            buffer.append(QByteArrayView(input).sliced(at, piece));
            drain(&buffer, limit, &frames);
        } else {
            buffer.append(input.mid(at, piece));
            drainNext(&buffer, limit, &frames);
        }
        at += piece;
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(silence);
    if (size < 2) {
        return 0;
    }
    static const qint32 limits[] = {0, 3, 64, 1024, DataFrame::MaxDataLength, -1};
    const qint32 limit = limits[data[0] % (sizeof(limits) / sizeof(limits[0]))];
    const quint32 seed = data[1];
    const QByteArray input(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2);

    QList<QByteArray> whole;
    DataFrameBuffer buffer;
    buffer.append(input);
    drain(&buffer, limit, &whole);

    if (readInPieces(input, limit, seed, true) != whole || readInPieces(input, limit, seed, false) != whole) {
        std::abort();
    }
    for (const QByteArray &frameData : whole) {
        if (frameData.size() > limit || !input.contains(DataFrame(frameData).toByteArray())) {
            std::abort();
        }
    }
    return 0;
}
