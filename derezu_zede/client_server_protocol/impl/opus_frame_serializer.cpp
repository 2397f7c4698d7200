/*
 * Turns a voice frame into a list of three arguments and back: encoded data, RTP sequence number,
 * RTP timestamp. Elements carry no names, so both methods must keep the same order and types.
 */
#include "opus_frame_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"

namespace client_server_protocol_impl {

bool OpusFrameSerializer::fromByteArray(const QByteArray &bytes, TesmarAudioFrame *frame)
{
    if (bytes.isEmpty()) {
        *frame = TesmarAudioFrame();
        return true;
    }
    ArgReader reader(bytes);
    const QByteArray encodedData = reader.readByteArray();
    const quint16 rtpSequenceNumber = reader.readUInt16();
    const quint32 rtpTimestamp = reader.readUInt32();
    // One check covers the three reads; on failure the caller's frame stays untouched.
    if (reader.hasError())
        return false;
    *frame = TesmarAudioFrame(encodedData, rtpSequenceNumber, rtpTimestamp);
    return true;
}

QByteArray OpusFrameSerializer::toByteArray(const TesmarAudioFrame &frame)
{
    if (frame.isNull())
        return QByteArray();
    ArgList args;
    // Room for the data plus 13 bytes, in 3 elements: 100 data bytes reserve 113.
    args.reserve(5 + frame.encodedData().size() + 3 + 5, 3);
    args.appendByteArray(frame.encodedData());
    args.appendUInt16(frame.rtpSequenceNumber());
    args.appendUInt32(frame.rtpTimestamp());
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
