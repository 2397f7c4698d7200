/*
 * Turns a video frame with several layers into one flat argument list and back. The list holds the
 * sequence number, key-frame flag and layer count, then three elements for each layer, then the
 * original size. The count alone tells the reader where the layers end.
 */
#include "svc_video_frame_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"

namespace client_server_protocol_impl {

bool SvcVideoFrameSerializer::fromByteArray(const QByteArray &bytes, SvcVideoFrame *frame)
{
    if (bytes.isEmpty()) {
        *frame = SvcVideoFrame();
        return true;
    }
    ArgReader reader(bytes);
    const qint32 sequenceNumber = reader.readInt32();
    const bool isKeyFrame = reader.readBool();
    const qint32 layerCount = reader.readInt32();
    // The count comes from outside: layers are appended as they are read, never reserved by the count.
    QList<SvcVideoFrameLayer> layers;
    // The error test ends the loop when the elements run out, however large the count is. A zero
    // or negative count reads no layers.
    for (qint32 i = 0; i < layerCount && !reader.hasError(); ++i) {
        const QSize size = reader.readSize();
        const qint32 value = reader.readInt32();
        const QByteArray encodedData = reader.readByteArray();
        // Keeps a half-read layer out of the list.
        if (reader.hasError())
            break;
        layers.append(SvcVideoFrameLayer(size, value, encodedData));
    }
    // Also reached after a failed layer; the check below catches both cases.
    const QSize originalSize = reader.readSize();
    if (reader.hasError())
        return false;
    *frame = SvcVideoFrame(sequenceNumber, isKeyFrame, layers, originalSize);
    return true;
}

QByteArray SvcVideoFrameSerializer::toByteArray(const SvcVideoFrame &frame)
{
    if (frame.isNull())
        return QByteArray();
    // 21 bytes for the frame's own four elements, then 19 plus the data for each layer: two layers
    // with 100 and 50 bytes give 21 + 119 + 69 = 209, in 4 + 3 * 2 = 10 elements.
    qsizetype dataBytes = 5 + 2 + 5 + 9;
    for (const SvcVideoFrameLayer &layer : frame.layers())
        dataBytes += 9 + 5 + 5 + layer.encodedData().size();
    ArgList args;
    args.reserve(dataBytes, 4 + 3 * frame.layers().size());
    args.appendInt32(frame.sequenceNumber());
    args.appendBool(frame.isKeyFrame());
    args.appendInt32(static_cast<qint32>(frame.layers().size()));
    for (const SvcVideoFrameLayer &layer : frame.layers()) {
        args.appendSize(layer.size());
        args.appendInt32(layer.value());
        args.appendByteArray(layer.encodedData());
    }
    args.appendSize(frame.originalSize());
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
