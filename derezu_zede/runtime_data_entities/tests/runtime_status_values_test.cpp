/*
 * Checks the values that describe a running server and its sessions: ping scores, diagnostic
 * switches, telemetry, and the texts of summaries, session info and health. The byte forms are
 * compared as exact hex as well as by reading them back, because a round trip alone would still
 * pass if writer and reader changed together. Bad input is judged by both the value it yields and
 * the line it logs.
 */
#include "arg_list.h"
#include "ping_times.h"
#include "log_capture.h"
#include "telemetry_snapshot.h"
#include "user_intercom_summary.h"
#include "user_session_diagnostic_settings.h"
#include "user_session_info.h"
#include "zuredu_dovado_health.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PingTimesTest, KeepsTheNewest64)
{
    PingTimes times;
    // One more than the window holds, so exactly the first time, 1, is pushed out and 2 becomes
    // the oldest.
    for (int i = 1; i <= 65; ++i)
        times.addPingTime(static_cast<qint16>(i));
    const QList<qint16> all = times.lastPingTimes(100);
    ASSERT_EQ(all.size(), 64);
    EXPECT_EQ(all.first(), 2);
    EXPECT_EQ(all.last(), 65);
    // The last ten of 2..65 start at 65 - 10 + 1 = 56 and keep their order, oldest first.
    EXPECT_EQ(times.lastPingTimes(10), QList<qint16>({56, 57, 58, 59, 60, 61, 62, 63, 64, 65}));
    EXPECT_TRUE(times.lastPingTimes(0).isEmpty());
    EXPECT_TRUE(times.lastPingTimes(-1).isEmpty());

    times.clear();
    EXPECT_TRUE(times.lastPingTimes(100).isEmpty());
    // An empty window scores 0 and 0, which takes the early return ahead of the division by the
    // number of times.
    EXPECT_EQ(times.pingScore(), PingScore(0, 0));
    times.addPingTime(30);
    EXPECT_EQ(times.lastPingTimes(100), QList<qint16>({30}));
}

TEST(PingTimesTest, ScoreIsTruncatedMeanAndMeanNeighbourDifference)
{
    // In the last row -32768 is stored as 0, so the mean is 32767 / 2 = 16383 and the difference
    // 32767. Unclamped, the difference would be 65535, which does not fit in a qint16.
    const struct {
        QList<qint16> times;
        qint16 latency;
        qint16 jitter;
    } cases[] = {
        {{}, 0, 0},
        {{40}, 40, 0},
        {{1, 2}, 1, 1},
        {{10, 20, 15}, 15, 7},
        // Negative times from a client count as 0.
        {{-100, 20}, 10, 20},
        // The extremes stay inside qint16 instead of wrapping to negative scores.
        {{0, std::numeric_limits<qint16>::max()}, 16383, 32767},
        {{std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()}, 16383, 32767},
    };
    for (const auto &c : cases) {
        PingTimes times;
        for (const qint16 time : c.times)
            times.addPingTime(time);
        EXPECT_EQ(times.pingScore(), PingScore(c.latency, c.jitter)) << times.pingScore().toString().toStdString();
    }

    PingTimes alternating;
    // The worst case for the sums: 32 times of 32767 give 1048544, and 1048544 / 64 truncates to
    // 16383; the 63 differences add up to 2064321, and 2064321 / 63 = 32767. Both sums need more
    // than 16 bits.
    for (int i = 0; i < 64; ++i)
        alternating.addPingTime(i % 2 ? std::numeric_limits<qint16>::max() : 0);
    const PingScore score = alternating.pingScore();
    EXPECT_EQ(score.latencyInMillis(), 16383);
    EXPECT_EQ(score.jitterInMillis(), 32767);
    EXPECT_EQ(PingScore(15, 7).toString(), "PingScore[m_latencyInMillis=15, m_jitterInMillis=7]");
}

TEST(PingTimesTest, DebugTextOfPerSessionTimes)
{
    // Inserted as 9 then 5 but printed as 5 then 9, since the map iterates by key; the empty list
    // still appears, as {}.
    QMultiMap<qint64, QList<qint16>> bySession;
    bySession.insert(9, {});
    bySession.insert(5, {12, 15});
    EXPECT_EQ(PingTimes::toString(bySession), "PingTimes[5={12,15}, 9={}]");
    EXPECT_EQ(PingTimes::toString({}), "PingTimes[]");
}

TEST(UserSessionDiagnosticSettingsTest, ByteFormAndReading)
{
    // The two forms differ in a single byte, that of the one switch turned on. The null settings
    // are written at full length too.
    EXPECT_EQ(UserSessionDiagnosticSettings(true, false, false).toByteArray().toHex(' '), "01 01 01 00 01 00");
    EXPECT_EQ(UserSessionDiagnosticSettings().toByteArray().toHex(' '), "01 00 01 00 01 00");

    // A list that ends after two switches is accepted without a log line, and the absent third
    // switch reads as off.
    ArgList twoSwitches;
    twoSwitches.appendBool(true);
    twoSwitches.appendBool(true);
    LogCapture log;
    const auto read = UserSessionDiagnosticSettings::fromByteArray(twoSwitches.toByteArray());
    EXPECT_EQ(log.size(), 0);
    EXPECT_FALSE(read.isNull());
    EXPECT_TRUE(read.isVoiceEchoEnabled());
    EXPECT_TRUE(read.isScreenSharingEchoEnabled());
    EXPECT_FALSE(read.isVideoEchoEnabled());

    const UserSessionDiagnosticSettings all(false, true, true);
    EXPECT_EQ(UserSessionDiagnosticSettings::fromByteArray(all.toByteArray()), all);

    // A third argument may be absent but not of another type: this one is an Int32, and the whole
    // list is rejected although its first two switches are readable.
    ArgList wrongThird = twoSwitches;
    wrongThird.appendInt32(1);
    for (const QByteArray &bytes : {QByteArray(), QByteArray::fromHex("0101"), wrongThird.toByteArray()}) {
        // Emptied for each input, so a line logged for one cannot satisfy the check of the next.
        log.clear();
        EXPECT_TRUE(UserSessionDiagnosticSettings::fromByteArray(bytes).isNull()) << bytes.toHex().toStdString();
        EXPECT_FALSE(log.singleCritical().isEmpty()) << bytes.toHex().toStdString();
    }
}

TEST(UserSessionDiagnosticSettingsTest, NullFlagTakesPartInComparisonAndText)
{
    // The switches are all off on both sides, so the null flag alone makes the two differ.
    EXPECT_NE(UserSessionDiagnosticSettings(), UserSessionDiagnosticSettings(false, false, false));
    EXPECT_NE(UserSessionDiagnosticSettings(true, false, false), UserSessionDiagnosticSettings(true, false, true));
    EXPECT_EQ(UserSessionDiagnosticSettings().toString(), "UserSessionDiagnosticSettings[Null]");
    EXPECT_EQ(UserSessionDiagnosticSettings(true, false, true).toString(),
              "UserSessionDiagnosticSettings[m_isVoiceEchoEnabled=true, m_isScreenSharingEchoEnabled=false, "
              "m_isVideoEchoEnabled=true]");
}

TEST(TelemetrySnapshotTest, ByteFormAndReading)
{
    TelemetrySnapshot snapshot;
    snapshot.setTcpConnectionCount(3);
    // Fixes the exact bytes, so a changed key or integer type fails here even when the round trip
    // below still works.
    EXPECT_EQ(snapshot.toByteArray().toHex(' '), "04 00 00 18 05 00 00 00 06 03 00 00 00");
    EXPECT_EQ(TelemetrySnapshot::fromByteArray(snapshot.toByteArray()), snapshot);
    EXPECT_EQ(snapshot.toString(), "TelemetrySnapshot[m_tcpConnectionCount=3]");

    LogCapture log;
    // These are the first two bytes of the form above, too few to be read as a map.
    EXPECT_EQ(TelemetrySnapshot::fromByteArray(QByteArray::fromHex("0400")).tcpConnectionCount(), 0);
    EXPECT_EQ(log.singleCritical(), "Wrong serializedTelemetrySnapshot format");
}

TEST(RuntimeStatusDebugTextsTest, IntercomSessionInfoAndHealth)
{
    // The set is given as 5, 1 and printed as {1,5}: a FlatSet keeps its elements in ascending
    // order.
    const UserIntercomSummary summary(4, FlatSet<qint64>({5, 1}), {}, FlatSet<qint64>({2}), {});
    EXPECT_EQ(summary.toString(),
              "UserIntercomSummary[m_userId=4, m_roomIdsToReceiveAudioFrom.list()={1,5}, "
              "m_roomIdsToStreamAudioTo.list()={}, m_roomIdsToReceiveCameraFrom.list()={2}, "
              "m_roomIdsToStreamCameraTo.list()={}]");
    EXPECT_EQ(UserIntercomSummary().toString(), "UserIntercomSummary[Null]");
    // Only the last of the four sets differs, which shows that it takes part in the comparison.
    EXPECT_NE(summary, UserIntercomSummary(4, FlatSet<qint64>({5, 1}), {}, FlatSet<qint64>({2}), {3}));
    // Order and the repeated 5 do not matter, because the set stores 1 and 5 once each.
    EXPECT_EQ(summary, UserIntercomSummary(4, FlatSet<qint64>({1, 5, 5}), {}, FlatSet<qint64>({2}), {}));

    // The address prints from its highest byte down: C0, A8, 0A, 01 is 192.168.10.1. The client
    // type appears as its number, 4 for Android, and the hash as lower-case hex.
    const UserSessionInfo info(QByteArray::fromHex("0aFF"), 1234, 0xC0A80A01u, ClientType(ClientType::Android));
    EXPECT_EQ(info.toString(), "UserSessionInfo[m_userSessionIdHash=0aff, m_userSessionCreatedUtcInMillis=1234, "
                               "m_clientIpV4Address=192.168.10.1, m_clientType=4]");
    EXPECT_TRUE(UserSessionInfo().isNull());
    EXPECT_EQ(UserSessionInfo().clientType(), ClientType(ClientType::Unknown));

    // The fourth argument, the free disk space, is left out of the text but stays readable through
    // its getter. Its value is long and distinctive, so the search below cannot match part of
    // another field.
    const ZureduDovadoHealth health(1, 2, 3, 987654321, 5, 6, 7, 8, 9, 12.5, 1.0 / 3.0, 100, 10, 11, 12, 13);
    const QString text = health.toString();
    EXPECT_FALSE(text.contains(QStringLiteral("987654321")));
    EXPECT_EQ(text, "ZureduDovadoHealth[m_serverUptimeInMillis=1, m_samplingTimestampInMillis=2, "
                    "m_totalDiskSpaceInBytes=3, m_diskSpaceUsedByDatabaseInBytes=5, "
                    "m_diskSpaceUsedByAttachmentsInBytes=6, m_totalRamInBytes=7, m_freeRamInBytes=8, "
                    "m_ramUsedByCurrentProcessInBytes=9, m_totalCpuUsageInPercents=12.5, "
                    "m_cpuUsageByCurrentProcessInPercents=0.333333, m_cpuUsageByMainThreadInPercents=100, "
                    "m_tcpDataInputInBytesPerSecond=10, m_tcpDataOutputInBytesPerSecond=11, "
                    "m_udpDataInputInBytesPerSecond=12, m_udpDataOutputInBytesPerSecond=13]");
    EXPECT_EQ(health.freeDiskSpaceInBytes(), 987654321);
    EXPECT_EQ(ZureduDovadoHealth().toString(), "ZureduDovadoHealth[Null]");
}
