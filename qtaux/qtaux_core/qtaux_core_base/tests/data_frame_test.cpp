/*
 * Checks how data is wrapped into frames and how frames are found again in a byte stream. A frame
 * is an 8-byte signature, a little-endian 4-byte length, a 4-byte checksum and then the data, so
 * the header takes 16 bytes. Received bytes are appended to a DataFrameBuffer, and readFrom either
 * takes one frame off its front or returns a null frame. Null can mean that bytes are still
 * missing or that a damaged frame was dropped, so the tests also look at the unread bytes and the
 * log.
 */
#include "data_frame.h"
#include "data_frame_buffer.h"

#include "hex_bytes.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kSignatureBytes("VIZIREV:");

QByteArray frameBytes(const QByteArray &data)
{
    return DataFrame(data).toByteArray();
}

// The receive buffer with what a test looks at: its unread bytes, and the frame reading that stops at a frame
// dropped for its checksum.
struct FrameReader
{
    DataFrameBuffer buffer;
    void append(const QByteArray &more) { buffer.append(more); }
    QByteArray contents() const { return buffer.unread().toByteArray(); }
    // A null frame means none was read; a frame with empty data is not null, so callers must test
    // isNull() and not the data.
    DataFrame read(qint32 maxDataLength) { return DataFrame::readFrom(&buffer, maxDataLength); }
};

class DataFrameReadTest : public ::testing::Test
{
protected:
    FrameReader buffer;
    LogCapture log;
};

} // namespace

TEST(DataFrameTest, WireFormOfWorkedExamples)
{
    // For "abc" the length is 03000000 and the checksum 97 * 31 * 31 + 98 * 31 + 99 = 96354 =
    // 0x17862, written as 62780100. The byte ff counts as -1, which gives the checksum ffffffff.
    const struct
    {
        QByteArray data;
        QByteArray wire;
    } cases[] = {
        {QByteArray(), kSignatureBytes + hex("0000000000000000")},
        {QByteArray("abc"), kSignatureBytes + hex("03000000627801006162 63")},
        {hex("ff"), kSignatureBytes + hex("01000000ffffffffff")},
        // A logout request payload as a client sends it.
        {hex("9f000601000000"), hex("56495a495245563a07000000c48d18f59f000601000000")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DataFrame(c.data).toByteArray().toHex(), c.wire.toHex());
        FrameReader reader;
        reader.append(c.wire);
        EXPECT_EQ(reader.read(DataFrame::MaxDataLength).data(), c.data);
        EXPECT_TRUE(reader.contents().isEmpty());
    }

    EXPECT_EQ(DataFrame::checksum(QByteArray()), 0);
    EXPECT_EQ(DataFrame::checksum(QByteArray("abc")), 96354);
    EXPECT_EQ(DataFrame::checksum(hex("ff")), -1);
    // Unrolled and plain summation agree on every tail length, signed bytes and overflow included.
    QByteArray mixed;
    // Grows the data one byte at a time from 1 to 37 bytes. The bytes start at 128, which is -128
    // when signed, and the expected sum is kept in quint32, where overflow wraps instead of being
    // undefined.
    for (int i = 0; i < 37; ++i) {
        mixed.append(char(i * 73 + 128));
        qint32 expected = 0;
        for (char byte : mixed) {
            expected = qint32(quint32(expected) * 31u + quint32(qint32(qint8(byte))));
        }
        EXPECT_EQ(DataFrame::checksum(mixed), expected) << i;
    }

    EXPECT_TRUE(DataFrame().isNull());
    EXPECT_FALSE(DataFrame(QByteArray()).isNull());
}

TEST(DataFrameTest, RefusesToWriteOversizedData)
{
    LogCapture log;
    // The limit applies to the data alone; the 16 header bytes come on top. One data byte more
    // gives no bytes at all and one log line.
    EXPECT_EQ(frameBytes(QByteArray(DataFrame::MaxDataLength, 'x')).size(), DataFrame::MaxDataLength + 16);
    EXPECT_TRUE(log.criticals().isEmpty());
    EXPECT_TRUE(frameBytes(QByteArray(DataFrame::MaxDataLength + 1, 'x')).isEmpty());
    EXPECT_EQ(log.criticals().size(), 1);
}

TEST_F(DataFrameReadTest, ReadsFramesInOrder)
{
    buffer.append(frameBytes(QByteArray()) + frameBytes("abc"));
    DataFrame first = buffer.read(DataFrame::MaxDataLength);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first.data().isEmpty());
    DataFrame second = buffer.read(DataFrame::MaxDataLength);
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.data(), QByteArray("abc"));
    EXPECT_TRUE(buffer.read(DataFrame::MaxDataLength).isNull());
    EXPECT_TRUE(buffer.contents().isEmpty());
    EXPECT_TRUE(log.criticals().isEmpty());
}

TEST_F(DataFrameReadTest, IncompleteFramesWaitForTheirBytes)
{
    const QByteArray whole = frameBytes("hello");
    // The cuts fall inside the signature, right after it, one byte short of the full header, right
    // after the header and two bytes into the data. A failed read must consume nothing, or the
    // rest appended later would not complete the frame.
    for (qsizetype cut : {qsizetype(4), qsizetype(8), qsizetype(15), qsizetype(16), qsizetype(18)}) {
        FrameReader buffer;
        buffer.append(whole.left(cut));
        EXPECT_TRUE(buffer.read(DataFrame::MaxDataLength).isNull()) << cut;
        EXPECT_EQ(buffer.contents(), whole.left(cut)) << cut;
        buffer.append(whole.mid(cut));
        EXPECT_EQ(buffer.read(DataFrame::MaxDataLength).data(), QByteArray("hello")) << cut;
        EXPECT_TRUE(buffer.contents().isEmpty());
    }
    EXPECT_TRUE(log.criticals().isEmpty());
    // Outside the loop, buffer is the fixture's own again, to which nothing was appended: an empty
    // buffer gives no frame and no log line.
    EXPECT_TRUE(buffer.read(DataFrame::MaxDataLength).isNull());
}

TEST_F(DataFrameReadTest, NoiseBeforeASignatureIsDropped)
{
    buffer.append(QByteArray("xyz") + frameBytes("abc"));
    EXPECT_EQ(buffer.read(DataFrame::MaxDataLength).data(), QByteArray("abc"));
    EXPECT_TRUE(buffer.contents().isEmpty());
    ASSERT_EQ(log.criticals().size(), 1);
    EXPECT_EQ(log.criticals().at(0),
              QStringLiteral("Data frame signature  VIZIREV:  found at index 3  while expected at zero index. "
                             "All previous data will be ignored."));

    // Without a signature nothing is dropped: the tail may begin one.
    log.clear();
    buffer.append("noise VIZI");
    EXPECT_TRUE(buffer.read(DataFrame::MaxDataLength).isNull());
    EXPECT_EQ(buffer.contents(), QByteArray("noise VIZI"));
    EXPECT_TRUE(log.criticals().isEmpty());
}

TEST_F(DataFrameReadTest, LengthLimitIsInclusive)
{
    buffer.append(frameBytes("abc"));
    EXPECT_EQ(buffer.read(3).data(), QByteArray("abc"));
    EXPECT_TRUE(log.criticals().isEmpty());

    buffer.append(frameBytes("abcd"));
    EXPECT_TRUE(buffer.read(3).isNull());
    ASSERT_EQ(log.criticals().size(), 1);
    EXPECT_EQ(log.criticals().at(0), QStringLiteral("Invalid dataLength:  4"));
    // The signature is gone; what is left holds none.
    EXPECT_EQ(buffer.contents(), frameBytes("abcd").mid(8));
}

TEST_F(DataFrameReadTest, BadLengthSkipsTheSignatureAndGoesOn)
{
    // The length ffffffff reads as -1. Just the 8 signature bytes are skipped, so the length and
    // checksum fields remain as 8 bytes of noise before the next signature. The same read goes on
    // past them, hence the second message with index 8.
    buffer.append(kSignatureBytes + hex("ffffffff00000000") + frameBytes("ok"));
    EXPECT_EQ(buffer.read(DataFrame::MaxDataLength).data(), QByteArray("ok"));
    EXPECT_TRUE(buffer.contents().isEmpty());
    ASSERT_EQ(log.criticals().size(), 2);
    EXPECT_EQ(log.criticals().at(0), QStringLiteral("Invalid dataLength:  -1"));
    EXPECT_TRUE(log.criticals().at(1).contains(QStringLiteral("found at index 8 ")));
}

TEST_F(DataFrameReadTest, WrongChecksumDropsExactlyThatFrame)
{
    QByteArray damaged = frameBytes("abc");
    // Byte 12 is the low byte of the stored checksum: 0x62 becomes 0x63, so the frame claims 96355
    // while its data gives 96354. The length is intact, which lets the reader drop exactly this
    // frame and keep the next.
    damaged[12] = char(damaged[12] + 1);
    buffer.append(damaged + frameBytes("next"));
    EXPECT_TRUE(buffer.read(DataFrame::MaxDataLength).isNull());
    EXPECT_EQ(buffer.contents(), frameBytes("next"));
    ASSERT_EQ(log.criticals().size(), 1);
    EXPECT_EQ(log.criticals().at(0), QStringLiteral("Wrong checksum:  96354 , while 96355 expected"));
    EXPECT_EQ(buffer.read(DataFrame::MaxDataLength).data(), QByteArray("next"));
}

TEST(DataFrameTest, ReadNextGoesOnPastDamagedFramesToTheNextWholeOne)
{
    LogCapture log;
    QByteArray damaged = frameBytes("abc");
    damaged[12] = char(damaged[12] + 1);
    // The 16 header bytes and 4 of the 7 data bytes: a valid start that has to stay in the buffer.
    const QByteArray partial = frameBytes("partial").left(20);
    const struct {
        const char *name;
        QByteArray bytes;
        QByteArray expected; // null: no frame
        QByteArray left;
    } cases[] = {
        {"two damaged, then a whole frame", damaged + damaged + frameBytes("next") + partial, "next", partial},
        {"a damaged frame alone", damaged, QByteArray(), QByteArray()},
        {"a damaged frame before a partial one", damaged + partial, QByteArray(), partial},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DataFrameBuffer buffer;
        buffer.append(c.bytes);
        const DataFrame frame = DataFrame::readNextFrom(&buffer, DataFrame::MaxDataLength);
        // Compared apart from the data, because a null and an empty QByteArray are equal to
        // operator==.
        EXPECT_EQ(frame.isNull(), c.expected.isNull());
        EXPECT_EQ(frame.data(), c.expected);
        EXPECT_EQ(buffer.unread().toByteArray(), c.left);
    }
}

TEST_F(DataFrameReadTest, KeepsNoMoreUnframedBytesThanOneFrame)
{
    const qint32 limit = 100;
    // 100 data bytes and a 16-byte header make 116, the most that is kept without a signature; at
    // exactly that size nothing is dropped yet.
    buffer.append(QByteArray(limit + 16, 'x'));
    EXPECT_TRUE(buffer.read(limit).isNull());
    EXPECT_EQ(buffer.contents().size(), limit + 16);
    EXPECT_TRUE(log.criticals().isEmpty());

    // Now 123 bytes are held, past the 116. All but the last 7 are dropped: one byte less than a
    // signature, the longest tail that may still begin one.
    buffer.append("VIZIREV");
    EXPECT_TRUE(buffer.read(limit).isNull());
    EXPECT_EQ(buffer.contents(), QByteArray("VIZIREV"));
    EXPECT_EQ(log.criticals().size(), 1);

    // Supplies the signature's last byte and the rest of the frame, which proves that the kept
    // tail was usable.
    buffer.append(frameBytes("z").mid(7));
    EXPECT_EQ(buffer.read(limit).data(), QByteArray("z"));
}

TEST_F(DataFrameReadTest, StreamArrivingByteByByteGivesTheSameFrames)
{
    QList<QByteArray> sent{QByteArray(), QByteArray("abc"), hex("80ff7f00"), QByteArray(300, 'V')};
    // Each frame is preceded by a broken-off signature, so the search meets VIZ or VIZIRE directly
    // before a real one and must not skip the real start. The 300 V bytes do the same inside the
    // data.
    QByteArray stream = "VIZ";
    for (const QByteArray &data : sent) {
        stream += frameBytes(data) + "VIZIRE";
    }

    for (int step : {1, 5, 7, 64}) {
        FrameReader buffer;
        QList<QByteArray> received;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            buffer.append(stream.mid(at, step));
            // A larger step can complete more than one frame, so frames are read until a null one.
            // The empty first frame does not end the loop, since it is not null.
            for (DataFrame frame = buffer.read(DataFrame::MaxDataLength); !frame.isNull();
                 frame = buffer.read(DataFrame::MaxDataLength)) {
                received << frame.data();
            }
        }
        EXPECT_EQ(received, sent) << step;
        EXPECT_EQ(buffer.contents(), QByteArray("VIZIRE")) << step;
    }
}
