/*
 * Pins the byte layouts of four media frame serializers and their handling of damaged input. The
 * Opus, SVC and Tesmar video forms are sequences of tagged elements, while AudioFrameSerializer
 * writes a fixed 23-byte header followed by the raw data. In all four a null frame becomes an
 * empty byte array. Reading reports success through its return value and fills the frame passed by
 * pointer, which a failed read leaves untouched in the cases tested here.
 */
#include "arg_list.h"
#include "audio_frame_serializer.h"
#include "hex_bytes.h"
#include "log_capture.h"
#include "opus_frame_serializer.h"
#include "svc_video_frame_serializer.h"
#include "tesmar_video_frame_serializer.h"

#include <gtest/gtest.h>

using namespace client_server_protocol_impl;

namespace {

TEST(OpusFrameSerializerTest, WorkedExampleNullAndTypes)
{
    const QByteArray bytes = OpusFrameSerializer::toByteArray(TesmarAudioFrame(hex("AABB"), 1, 960));
    // 18 02000000 AABB is the data with its little-endian length 2, 05 0100 the sequence number 1,
    // and 07 C0030000 the timestamp 960 (0x3C0).
    EXPECT_EQ(bytes, hex("1802000000AABB 050100 07C0030000"));
    TesmarAudioFrame frame;
    ASSERT_TRUE(OpusFrameSerializer::fromByteArray(bytes, &frame));
    EXPECT_EQ(frame.encodedData(), hex("AABB"));
    EXPECT_EQ(frame.rtpTimestamp(), 960u);

    EXPECT_TRUE(OpusFrameSerializer::toByteArray(TesmarAudioFrame()).isEmpty());
    ASSERT_TRUE(OpusFrameSerializer::fromByteArray(QByteArray(), &frame));
    EXPECT_TRUE(frame.isNull());

    const TesmarAudioFrame kept(hex("01"), 2, 3);
    frame = kept;
    // Only the second tag differs from the valid bytes, 04 in place of 05. The value would be the
    // same, but a wrong element type fails the read, and the frame keeps its earlier contents.
    EXPECT_FALSE(OpusFrameSerializer::fromByteArray(hex("1802000000AABB 040100 07C0030000"), &frame));
    EXPECT_EQ(frame.rtpSequenceNumber(), 2);
}

TEST(SvcVideoFrameSerializerTest, LayersRoundTripAndCountMustMatch)
{
    const SvcVideoFrame original(
        17, true,
        QList<SvcVideoFrameLayer>{SvcVideoFrameLayer(QSize(320, 180), 1, hex("0102")),
                                  SvcVideoFrameLayer(QSize(640, 360), 2, hex("030405"))},
        QSize(1280, 720));
    const QByteArray bytes = SvcVideoFrameSerializer::toByteArray(original);
    SvcVideoFrame decoded;
    ASSERT_TRUE(SvcVideoFrameSerializer::fromByteArray(bytes, &decoded));
    EXPECT_EQ(decoded.layers(), original.layers());
    EXPECT_EQ(decoded.originalSize(), QSize(1280, 720));
    // Encoding again compares every written field at once, including those not checked one by one
    // above.
    EXPECT_EQ(SvcVideoFrameSerializer::toByteArray(decoded), bytes);

    // A count of 2 with one layer, and a hostile count with none: both fail without allocating by the count.
    for (qint32 count : {2, 0x7FFFFFFF}) {
        ArgList args;
        args.appendInt32(1);
        args.appendBool(false);
        args.appendInt32(count);
        args.appendSize(QSize(1, 1));
        args.appendInt32(0);
        args.appendByteArray(hex("00"));
        // Taken as a second layer, this Size lacks the Int32 and ByteArray that a layer needs
        // after it, so neither count can be satisfied.
        args.appendSize(QSize(2, 2));
        EXPECT_FALSE(SvcVideoFrameSerializer::fromByteArray(args.toByteArray(), &decoded)) << count;
    }
    // A frame without layers is valid and not null; what stands for a null frame is the empty byte
    // array.
    ArgList noLayers;
    noLayers.appendInt32(1);
    noLayers.appendBool(false);
    noLayers.appendInt32(0);
    noLayers.appendSize(QSize(8, 6));
    ASSERT_TRUE(SvcVideoFrameSerializer::fromByteArray(noLayers.toByteArray(), &decoded));
    EXPECT_TRUE(decoded.layers().isEmpty());
    EXPECT_FALSE(decoded.isNull());
}

TEST(TesmarVideoFrameSerializerTest, RoundTripAndUnknownFormat)
{
    const TesmarVideoFrame original(VideoCodingFormat::AV1, hex("0A0B"), 1, true, 40, 1000, 960, QSize(1, 90000), hex("FF"));
    const QByteArray bytes = TesmarVideoFrameSerializer::toByteArray(original);
    TesmarVideoFrame decoded;
    ASSERT_TRUE(TesmarVideoFrameSerializer::fromByteArray(bytes, &decoded));
    EXPECT_EQ(TesmarVideoFrameSerializer::toByteArray(decoded), bytes);
    EXPECT_EQ(decoded.timestampsTimeBase(), QSize(1, 90000));

    QByteArray unknownFormat = bytes;
    unknownFormat[1] = 9; // the Int8 after its tag
    LogCapture log;
    // An unknown format does not fail the read: the format becomes Undefined, one line is logged,
    // and the rest of the frame stays usable. The capture has to exist before this call to catch
    // that line.
    ASSERT_TRUE(TesmarVideoFrameSerializer::fromByteArray(unknownFormat, &decoded));
    EXPECT_EQ(decoded.videoCodingFormat(), VideoCodingFormat(VideoCodingFormat::Undefined));
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(SvcVideoFrameSerializerTest, ElementLayout)
{
    // Int32 sequence number, Bool key frame, Int32 layer count, per layer Size, Int32 and ByteArray, then the Size
    // of the original picture.
    const SvcVideoFrame frame(17, true, {SvcVideoFrameLayer(QSize(320, 180), 1, hex("0102"))}, QSize(1280, 720));
    // 06 11000000 is the sequence number 17. The layer size 1E 40010000 B4000000 is 320 (0x140) by
    // 180 (0xB4), width first.
    EXPECT_EQ(SvcVideoFrameSerializer::toByteArray(frame),
              hex("0611000000 0101 0601000000 1E40010000B4000000 0601000000 18020000000102 1E00050000D0020000"));

    const struct {
        QByteArray bytes;
        bool ok;
        qsizetype layers;
    } cases[] = {
        // A negative count reads no layer.
        {hex("0601000000 0100 06FFFFFFFF 1E0800000006000000"), true, 0},
        // Elements after the original size are ignored.
        {SvcVideoFrameSerializer::toByteArray(frame) + hex("0600000000"), true, 1},
        {QByteArray(), true, 0},
        // The original size missing after the layers.
        {hex("0611000000 0101 0601000000 1E40010000B4000000 0601000000 18020000000102"), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        // Starts with one layer so that an untouched frame can be told from one that was cleared
        // or partly filled.
        SvcVideoFrame decoded = frame;
        EXPECT_EQ(SvcVideoFrameSerializer::fromByteArray(c.bytes, &decoded), c.ok);
        // A failed read leaves the frame as it was.
        EXPECT_EQ(decoded.layers().size(), c.ok ? c.layers : 1);
        EXPECT_EQ(decoded.isNull(), c.ok && c.bytes.isEmpty());
    }
    EXPECT_TRUE(SvcVideoFrameSerializer::toByteArray(SvcVideoFrame()).isEmpty());
}

TEST(TesmarVideoFrameSerializerTest, ElementLayoutAndNull)
{
    const TesmarVideoFrame frame(VideoCodingFormat::H265, hex("0A0B"), 1, true, 40, 1000, 960, QSize(1, 90000),
                                 hex("FF"));
    // The three 08 elements are 64-bit numbers in constructor order: 40 (0x28), 1000 (0x3E8) and
    // 960 (0x3C0). The time base is stored as a Size, 1 by 90000 (0x15F90).
    EXPECT_EQ(TesmarVideoFrameSerializer::toByteArray(frame),
              hex("0202 18020000000A0B 0601000000 0101 082800000000000000 08E803000000000000 08C003000000000000 "
                  "1E01000000905F0100 1801000000FF"));

    EXPECT_TRUE(TesmarVideoFrameSerializer::toByteArray(TesmarVideoFrame()).isEmpty());
    TesmarVideoFrame decoded = frame;
    ASSERT_TRUE(TesmarVideoFrameSerializer::fromByteArray(QByteArray(), &decoded));
    EXPECT_TRUE(decoded.isNull());
    // A null frame has the stream index -1, so it cannot be mistaken for stream 0.
    EXPECT_EQ(decoded.streamIndex(), -1);

    // Eight of the nine elements fail and leave the frame as it was.
    decoded = frame;
    const QByteArray bytes = TesmarVideoFrameSerializer::toByteArray(frame);
    // The last six bytes are exactly the ninth element: its tag, a four-byte length and the single
    // byte FF.
    EXPECT_FALSE(TesmarVideoFrameSerializer::fromByteArray(bytes.left(bytes.size() - 6), &decoded));
    EXPECT_EQ(decoded.encodedData(), hex("0A0B"));
}

TEST(AudioFrameSerializerTest, RawHeaderLayout)
{
    const QByteArray bytes = AudioFrameSerializer::toByteArray(OldTesmarAudioFrame(hex("C0DE"), 2, 0x0102030405060708));
    // There are no tags here. The timestamp comes before the sequence number, the reverse of the
    // constructor order, and both take eight little-endian bytes. The data has no length field and
    // runs to the end of the input.
    EXPECT_EQ(bytes, hex("010180BB010A00 0807060504030201 0200000000000000 C0DE"));

    // The header takes 1 + 6 + 8 + 8 = 23 bytes. With exactly 23 the frame is valid and its data
    // empty, with 22 it is refused, and so is a first byte other than 01.
    const struct {
        QByteArray bytes;
        bool ok;
        qsizetype dataSize;
    } cases[] = {
        {bytes.left(23), true, 0},
        {bytes.left(22), false, 0},
        {hex("02") + bytes.mid(1), false, 0},
        {hex("01FFFFFFFFFFFF") + bytes.mid(7), true, 2}, // bytes 1 to 6 are not checked
    };
    for (const auto &c : cases) {
        // A new frame for each case, so that a failed read is seen to leave it null and nothing
        // carries over from the case before.
        OldTesmarAudioFrame frame;
        EXPECT_EQ(AudioFrameSerializer::fromByteArray(c.bytes, &frame), c.ok) << c.bytes.toHex().constData();
        if (c.ok) {
            EXPECT_EQ(frame.encodedData().size(), c.dataSize);
            EXPECT_EQ(frame.sequenceNumber(), 2);
            EXPECT_EQ(frame.timestampUtcMillis(), 0x0102030405060708);
        } else {
            EXPECT_TRUE(frame.isNull());
        }
    }
    EXPECT_TRUE(AudioFrameSerializer::toByteArray(OldTesmarAudioFrame()).isEmpty());
}

} // namespace
