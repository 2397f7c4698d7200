/*
 * Turns an encoded video frame with its timing and auxiliary data into a list of nine arguments
 * and back. A null frame becomes empty bytes and is read back as null. Reading and writing go by
 * position, so a change of order or type in one method needs the same change in the other.
 */
#include "tesmar_video_frame_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"

namespace client_server_protocol_impl {

bool TesmarVideoFrameSerializer::fromByteArray(const QByteArray &bytes, TesmarVideoFrame *frame)
{
    if (bytes.isEmpty()) {
        *frame = TesmarVideoFrame();
        return true;
    }
    ArgReader reader(bytes);
    const qint8 videoCodingFormat = reader.readInt8();
    const QByteArray encodedData = reader.readByteArray();
    const qint32 streamIndex = reader.readInt32();
    const bool isKeyFrame = reader.readBool();
    const qint64 duration = reader.readInt64();
    const qint64 presentationTimestamp = reader.readInt64();
    const qint64 decompressionTimestamp = reader.readInt64();
    // The time base is a pair of integers and travels in the form of a QSize.
    const QSize timestampsTimeBase = reader.readSize();
    const QByteArray auxiliaryData = reader.readByteArray();
    // The format number is converted and the frame assigned only once all nine reads have
    // succeeded.
    if (reader.hasError())
        return false;
    *frame = TesmarVideoFrame(VideoCodingFormat::fromInt(videoCodingFormat), encodedData, streamIndex, isKeyFrame,
                              duration, presentationTimestamp, decompressionTimestamp, timestampsTimeBase,
                              auxiliaryData);
    return true;
}

QByteArray TesmarVideoFrameSerializer::toByteArray(const TesmarVideoFrame &frame)
{
    if (frame.isNull())
        return QByteArray();
    ArgList args;
    // The fixed parts add up to 55 bytes: with 1000 bytes of encoded and 20 of auxiliary data,
    // 1075 are reserved.
    args.reserve(2 + 5 + 5 + 2 + 3 * 9 + 9 + 5 + frame.encodedData().size() + frame.auxiliaryData().size(), 9);
    // The format travels as one signed byte, so its number must lie within -128 to 127 to come
    // back unchanged.
    args.appendInt8(static_cast<qint8>(frame.videoCodingFormat().toInt()));
    args.appendByteArray(frame.encodedData());
    args.appendInt32(frame.streamIndex());
    args.appendBool(frame.isKeyFrame());
    args.appendInt64(frame.duration());
    args.appendInt64(frame.presentationTimestamp());
    args.appendInt64(frame.decompressionTimestamp());
    args.appendSize(frame.timestampsTimeBase());
    args.appendByteArray(frame.auxiliaryData());
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
