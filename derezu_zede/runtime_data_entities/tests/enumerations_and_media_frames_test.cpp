/*
 * Checks the number-backed enumerations and the media frame values, above all at their edges. For
 * the enumerations, the tests separate two ways in: fromInt replaces an unlisted number at once,
 * while a cast or fromRawInt8 keeps it until name() meets it. Each way logs its own text, so the
 * tests compare the log line as well as the result. For the frames, they pin the null defaults and
 * the exact debug texts.
 */
#include "client_type.h"
#include "presence_status.h"
#include "log_capture.h"
#include "svc_video_frame.h"
#include "tesmar_audio_frame.h"
#include "tesmar_video_frame.h"
#include "video_coding_format.h"

#include <gtest/gtest.h>

TEST(ClientTypeTest, FromIntChecksTheNumber)
{
    LogCapture log;
    EXPECT_EQ(ClientType::fromInt(0), ClientType(ClientType::Unknown));
    EXPECT_EQ(ClientType::fromInt(6), ClientType(ClientType::Web));
    EXPECT_EQ(log.size(), 0);

    // 7 is one past Web, the highest listed number, and -1 below is one under Unknown, so both
    // ends of the range are tried.
    EXPECT_EQ(ClientType::fromInt(7), ClientType(ClientType::Unknown));
    EXPECT_EQ(log.singleCritical(), "Unexpected intValue: 7");
    // Emptied so that the next singleCritical() sees only the line for -1.
    log.clear();
    EXPECT_EQ(ClientType::fromInt(-1), ClientType(ClientType::Unknown));
    EXPECT_EQ(log.singleCritical(), "Unexpected intValue: -1");
}

TEST(ClientTypeTest, NamesAndMobility)
{
    const struct {
        ClientType::Value value;
        const char *name;
        bool mobile;
    } cases[] = {
        {ClientType::Unknown, "Unknown", false},   {ClientType::Windows, "Windows", false},
        {ClientType::MacOS, "MacOS", false},       {ClientType::LinuxDesktop, "LinuxDesktop", false},
        {ClientType::Android, "Android", true},    {ClientType::iOS, "iOS", true},
        {ClientType::Web, "Web", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ClientType(c.value).name(), QString::fromLatin1(c.name));
        EXPECT_EQ(ClientType(c.value).isMobile(), c.mobile) << c.name;
    }

    LogCapture log;
    // The cast goes around fromInt, so the 9 is kept and name() is the first to notice it. The log
    // text differs from that of fromInt and shows the number in quotes.
    EXPECT_EQ(ClientType(static_cast<ClientType::Value>(9)).name(), "9");
    EXPECT_EQ(log.singleCritical(), "Unexpected m_value: \"9\"");
}

TEST(PresenceStatusTest, FromIntAndName)
{
    LogCapture log;
    EXPECT_EQ(PresenceStatus::fromInt(7).name(), "BusyMeeting");
    EXPECT_EQ(PresenceStatus::fromInt(5), PresenceStatus(PresenceStatus::BusyWorking));
    EXPECT_EQ(log.size(), 0);

    // 4 is the gap between Away (3) and BusyWorking (5): a check of the range 0..7 alone would let
    // it through.
    EXPECT_EQ(PresenceStatus::fromInt(4), PresenceStatus(PresenceStatus::Undefined));
    EXPECT_EQ(log.singleCritical(), "Unexpected intValue: 4");
    log.clear();

    // fromRawInt8 keeps the 4 and logs nothing; the one critical line found below comes from
    // name().
    EXPECT_EQ(PresenceStatus::fromRawInt8(4).toInt(), 4);
    EXPECT_EQ(PresenceStatus::fromRawInt8(4).name(), "4");
    EXPECT_EQ(log.singleCritical(), "Unhandled case: 4");
    // Statuses are ordered by their numbers, here 3 < 5.
    EXPECT_LT(PresenceStatus(PresenceStatus::Away), PresenceStatus(PresenceStatus::BusyWorking));
}

TEST(VideoCodingFormatTest, FromIntAndName)
{
    LogCapture log;
    EXPECT_EQ(VideoCodingFormat(VideoCodingFormat::VP9).name(), "VP9");
    EXPECT_EQ(VideoCodingFormat::fromInt(4), VideoCodingFormat(VideoCodingFormat::AV1));
    EXPECT_EQ(log.size(), 0);

    EXPECT_EQ(VideoCodingFormat::fromInt(5), VideoCodingFormat(VideoCodingFormat::Undefined));
    EXPECT_EQ(log.singleCritical(), "Unexpected intValue: 5");
    log.clear();
    // A negative number forced in by a cast is printed with its sign, and the log text is the one
    // PresenceStatus uses, not that of ClientType.
    EXPECT_EQ(VideoCodingFormat(static_cast<VideoCodingFormat::Value>(-3)).name(), "-3");
    EXPECT_EQ(log.singleCritical(), "Unhandled case: -3");
}

// Where 0 could be a real value, such as a stream index, the default is -1; the duration and the
// SVC sequence number start at 0, so only isNull() tells such a frame from a filled one.
TEST(MediaFramesTest, DefaultsAreNullWithTheirSentinels)
{
    const SvcVideoFrame svc;
    EXPECT_TRUE(svc.isNull());
    EXPECT_TRUE(svc.layers().isEmpty());
    EXPECT_EQ(svc.originalSize(), QSize(-1, -1));
    EXPECT_EQ(svc.toString(),
              "SvcVideoFrame[m_sequenceNumber=0, m_isKeyFrame=false, m_layers.size()=0, m_originalSize=QSize[-1x-1]]");

    const TesmarVideoFrame video;
    EXPECT_TRUE(video.isNull());
    EXPECT_EQ(video.videoCodingFormat(), VideoCodingFormat(VideoCodingFormat::Undefined));
    EXPECT_EQ(video.streamIndex(), -1);
    EXPECT_EQ(video.presentationTimestamp(), -1);
    EXPECT_EQ(video.decompressionTimestamp(), -1);
    EXPECT_EQ(video.duration(), 0);
    EXPECT_EQ(video.timestampsTimeBase(), QSize(-1, -1));

    EXPECT_TRUE(TesmarAudioFrame().isNull());
    EXPECT_EQ(OldTesmarAudioFrame().sequenceNumber(), -1);
    EXPECT_EQ(OldTesmarAudioFrame().timestampUtcMillis(), -1);
}

TEST(MediaFramesTest, ValuesAndDebugTextsShowLengthsOfBytes)
{
    // The layers differ in size, value and data length, and comparing the lists below covers each
    // of these fields.
    const QList<SvcVideoFrameLayer> layers = {SvcVideoFrameLayer(QSize(320, 240), 1, QByteArray(100, 'a')),
                                              SvcVideoFrameLayer(QSize(640, 480), 2, QByteArray(300, 'b'))};
    const SvcVideoFrame svc(17, true, layers, QSize(640, 480));
    EXPECT_FALSE(svc.isNull());
    EXPECT_EQ(svc.layers(), layers);
    EXPECT_EQ(svc.toString(), "SvcVideoFrame[m_sequenceNumber=17, m_isKeyFrame=true, m_layers.size()=2, "
                              "m_originalSize=QSize[640x480]]");

    // The two timestamps differ (1200 and 1160), as do the lengths of the two byte arrays (1000
    // and 8), so swapped constructor arguments would show in the text.
    const TesmarVideoFrame video(VideoCodingFormat(VideoCodingFormat::H265), QByteArray(1000, 'x'), 0, true, 40,
                                 1200, 1160, QSize(1, 90000), QByteArray(8, 'y'));
    EXPECT_FALSE(video.isNull());
    EXPECT_EQ(video.toString(),
              "TesmarVideoFrame[m_videoCodingFormat.name()=H265, m_encodedData.size()=1000, m_streamIndex=0, "
              "m_isKeyFrame=true, m_duration=40, m_presentationTimestamp=1200, m_decompressionTimestamp=1160, "
              "m_timestampsTimeBase=QSize[1x90000], m_auxiliaryData.size()=8]");

    // 65535 is the largest quint16 and 4000000000 lies above the qint32 maximum of 2147483647;
    // printed as signed numbers of the same width, both would come out negative.
    EXPECT_EQ(TesmarAudioFrame(QByteArray(60, 'v'), 65535, 4000000000u).toString(),
              "TesmarAudioFrame[m_encodedData.size()=60, m_rtpSequenceNumber=65535, m_rtpTimestamp=4000000000]");
    // 1700000000000 needs more than 32 bits, so a narrowing anywhere on the way to the text would
    // change it.
    EXPECT_EQ(OldTesmarAudioFrame(QByteArray(20, 'v'), 5, 1700000000000).toString(),
              "OldTesmarAudioFrame[m_encodedData.size()=20, m_sequenceNumber=5, m_timestampUtcMillis=1700000000000]");
}
