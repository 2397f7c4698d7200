/*
 * Checks the wire form, the error form and the printed text of the ping, health, crash report,
 * cache and diagnostic settings messages. Messages are encoded and decoded back, and hand-made
 * lists from makeArgs are decoded to see which are accepted, which are refused and what is logged.
 * Required elements must be present in their exact wire type, while some trailing elements may be
 * missing and surplus ones are dropped. Helpers build the health samples and the maps with
 * possibly repeated keys that several tests share.
 */
#include "clear_storage_cache_request.h"
#include "clear_storage_cache_response.h"
#include "delete_server_crash_reports_request.h"
#include "message_test_support.h"
#include "ping_scores_request.h"
#include "ping_scores_response.h"
#include "ping_times_request.h"
#include "ping_times_response.h"
#include "server_crash_reports_request.h"
#include "server_crash_reports_response.h"
#include "server_health_request.h"
#include "server_health_response.h"
#include "server_health_serializer.h"
#include "set_user_session_diagnostic_settings_request.h"
#include "simulate_server_crash_request.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"
#include "udp_ping_request.h"

#include <functional>
#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// The ends of the integer ranges, used so that a field carried in too narrow a type or with the
// wrong sign shows up as a changed value.
constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr qint32 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint32 kInt32Max = std::numeric_limits<qint32>::max();

ZureduDovadoHealth healthSample(qint64 base)
{
    return ZureduDovadoHealth(base, base + 1, kInt64Max, -1, base + 4, base + 5, base + 6, base + 7, kInt64Min, 12.5,
                              0.25, 100, kInt32Max, 0, -1, kInt32Min);
}

// The sample in its nested form, as the bytes that travel in one ByteArray element of
// ServerHealthResponse.
QByteArray healthBytes(qint64 base)
{
    return client_server_protocol_impl::ServerHealthSerializer::toArgs(healthSample(base));
}

// Inserts the pairs one by one into a map that can hold several scores under one key. The order of
// the pairs therefore matters only where a key is repeated.
PingScoresResponse::PingScores scores(std::initializer_list<std::pair<qint64, PingScore>> inserted)
{
    PingScoresResponse::PingScores map;
    for (const auto &[key, score] : inserted)
        map.insert(key, score);
    return map;
}

// The same for lists of ping times: a repeated key adds a second list and does not extend the
// first.
PingTimesResponse::PingTimesByKey pingTimes(std::initializer_list<std::pair<qint64, QList<qint16>>> inserted)
{
    PingTimesResponse::PingTimesByKey map;
    for (const auto &[key, times] : inserted)
        map.insert(key, times);
    return map;
}

TEST(DiagnosticsMessagesTest, RoundTrip)
{
    const ResponseError error(QStringLiteral("Permission denied."));

    // The largest unsigned id is used throughout because ids travel as Int32: 4294967295 goes out
    // as -1 and must come back unsigned. The round-trip time is tried at both ends of Int16.
    expectRoundTrip(TcpPingRequest(4294967295u, kInt64Min, -32768));
    expectRoundTrip(TcpPingRequest(0, kInt64Max, 32767));
    expectRoundTrip(TcpPingResponse(4294967295u, -1, kInt64Max));
    expectRoundTrip(TcpPingResponse(1, 0, 0));
    expectRoundTrip(PingScoresRequest(4294967295u));
    expectRoundTrip(PingScoresResponse(4294967295u, {}));
    // Several scores under one key swap their order on every decoding (below), so one score per key here.
    expectRoundTrip(PingScoresResponse(
        2, scores({{kInt64Max, PingScore(1, 2)}, {kInt64Min, PingScore(-32768, 32767)}, {0, PingScore(3, 4)}})));
    // The count is carried as it is, negative values included; decoding puts no limit on it.
    expectRoundTrip(PingTimesRequest(4294967295u, kInt32Min));
    expectRoundTrip(PingTimesRequest(1, kInt32Max));
    expectRoundTrip(PingTimesResponse(4294967295u, {}));
    // Mixes an empty list, lists of several values and the smallest and largest key, inserted out
    // of order.
    expectRoundTrip(
        PingTimesResponse(3, pingTimes({{5, {}}, {kInt64Min, {-32768, 0, 32767}}, {6, {10, 11}}, {kInt64Max, {1}}})));
    expectRoundTrip(UdpPingRequest(4294967295u));
    // Responses with an error slot are tried with an empty error and with a real one, since both
    // have to be written.
    expectRoundTrip(UdpPingResponse(4294967295u, ResponseError()));
    expectRoundTrip(UdpPingResponse(1, error));

    expectRoundTrip(
        SetUserSessionDiagnosticSettingsRequest(4294967295u, UserSessionDiagnosticSettings(true, false, true)));
    expectRoundTrip(SetUserSessionDiagnosticSettingsRequest(1, UserSessionDiagnosticSettings(false, false, false)));
    expectRoundTrip(SetUserSessionDiagnosticSettingsResponse(4294967295u, ResponseError()));
    expectRoundTrip(SetUserSessionDiagnosticSettingsResponse(1, error));
    expectRoundTrip(ServerHealthRequest(0));
    expectRoundTrip(ServerHealthRequest(4294967295u));
    // The numbers after the version text sit at the ends of their types, so each must be carried
    // at its full width. The next call has a non-ASCII version text and zeros instead.
    expectRoundTrip(ServerHealthResponse(4294967295u, healthSample(kInt64Min), QString(), -32768, 32767, kInt64Max,
                                         kInt32Min, kInt32Max));
    expectRoundTrip(ServerHealthResponse(1, healthSample(0), QStringLiteral("3.1.0 \u4e2d"), 21, 21, 0, 0, 0));
    // Any Int8 value survives, not only the small ones: decoding does not check the kind against a
    // list of known kinds.
    for (const qint8 kind : {qint8(0), qint8(1), qint8(-128), qint8(127)})
        expectRoundTrip(SimulateServerCrashRequest(4294967295u, kind));
    expectRoundTrip(SimulateServerCrashResponse(4294967295u, ResponseError()));
    expectRoundTrip(SimulateServerCrashResponse(1, error));
    expectRoundTrip(ServerCrashReportsRequest(4294967295u, kInt32Max));
    expectRoundTrip(ServerCrashReportsRequest(1, kInt32Min));
    expectRoundTrip(ServerCrashReportsResponse(4294967295u, {}));
    // The reports hold line breaks, a non-ASCII letter, an empty text that must not vanish from
    // the list, and a text of 3000 characters.
    expectRoundTrip(ServerCrashReportsResponse(
        1, {QStringLiteral("File: /var/crash/1.txt\r\n\r\nstack \u00e9"), QString(), QString(3000, QLatin1Char('x'))}));
    expectRoundTrip(DeleteServerCrashReportsRequest(4294967295u));
    expectRoundTrip(DeleteServerCrashReportsResponse(4294967295u, ResponseError()));
    expectRoundTrip(DeleteServerCrashReportsResponse(1, error));
    expectRoundTrip(ClearStorageCacheRequest(4294967295u));
    // The figure after may be larger than the one before; the message does not compare the two.
    expectRoundTrip(ClearStorageCacheResponse(4294967295u, kInt64Min, kInt64Max));
}

TEST(DiagnosticsMessagesTest, MalformedListsAreRefused)
{
    // Each case names another message type as a template argument, so the check is stored as a
    // callable. The name goes into the trace and tells which entry failed.
    struct RefusedCase {
        const char *name;
        std::function<void()> check;
    };
    // A readable sample, so that the health cases using it are refused for the element they are
    // about and not for the sample.
    const QByteArray health = healthBytes(1);
    // Most cases leave out a required element or give it another type. Widths are not converted:
    // an id sent as Int64 is refused even though the value 1 would fit into Int32. The lambdas
    // that use the sample hold a reference to it, so they must run before this test returns.
    const RefusedCase cases[] = {
        {"TcpPingRequest empty", [] { expectRefused<TcpPingRequest>(ArgList()); }},
        {"TcpPingRequest no timestamp", [] { expectRefused<TcpPingRequest>(makeArgs(I32{1})); }},
        {"TcpPingRequest Int64 id", [] { expectRefused<TcpPingRequest>(makeArgs(I64{1}, I64{2})); }},
        // A present round-trip time must be Int16.
        {"TcpPingRequest Int32 rtt", [] { expectRefused<TcpPingRequest>(makeArgs(I32{1}, I64{2}, I32{3})); }},
        {"TcpPingResponse empty", [] { expectRefused<TcpPingResponse>(ArgList()); }},
        {"TcpPingResponse no timestamp", [] { expectRefused<TcpPingResponse>(makeArgs(I32{1})); }},
        {"TcpPingResponse Int32 server time", [] { expectRefused<TcpPingResponse>(makeArgs(I32{1}, I64{2}, I32{3})); }},
        {"PingScoresRequest empty", [] { expectRefused<PingScoresRequest>(ArgList()); }},
        {"PingScoresRequest Int64 id", [] { expectRefused<PingScoresRequest>(makeArgs(I64{1})); }},
        {"PingScoresResponse no scores", [] { expectRefused<PingScoresResponse>(makeArgs(I32{1})); }},
        {"PingScoresResponse String scores", [] { expectRefused<PingScoresResponse>(makeArgs(I32{1}, "x")); }},
        {"PingTimesRequest no count", [] { expectRefused<PingTimesRequest>(makeArgs(I32{1})); }},
        {"PingTimesRequest Int64 count", [] { expectRefused<PingTimesRequest>(makeArgs(I32{1}, I64{5})); }},
        {"PingTimesResponse empty", [] { expectRefused<PingTimesResponse>(ArgList()); }},
        {"PingTimesResponse Int64 id", [] { expectRefused<PingTimesResponse>(makeArgs(I64{1}, I64{2})); }},
        {"UdpPingRequest empty", [] { expectRefused<UdpPingRequest>(ArgList()); }},
        {"UdpPingResponse no error", [] { expectRefused<UdpPingResponse>(makeArgs(I32{1})); }},
        {"SetUserSessionDiagnosticSettingsRequest no settings",
         [] { expectRefused<SetUserSessionDiagnosticSettingsRequest>(makeArgs(I32{1})); }},
        {"SetUserSessionDiagnosticSettingsRequest String settings",
         [] { expectRefused<SetUserSessionDiagnosticSettingsRequest>(makeArgs(I32{1}, "x")); }},
        {"SetUserSessionDiagnosticSettingsResponse no error",
         [] { expectRefused<SetUserSessionDiagnosticSettingsResponse>(makeArgs(I32{1})); }},
        {"ServerHealthRequest empty", [] { expectRefused<ServerHealthRequest>(ArgList()); }},
        {"ServerHealthResponse empty", [] { expectRefused<ServerHealthResponse>(ArgList()); }},
        {"ServerHealthResponse four elements",
         [&] { expectRefused<ServerHealthResponse>(makeArgs(I32{1}, health, "v", I16{21})); }},
        {"ServerHealthResponse Int32 protocol version",
         [&] { expectRefused<ServerHealthResponse>(makeArgs(I32{1}, health, "v", I16{21}, I32{21})); }},
        // The block of three is read as soon as it is complete; a wrong type in it fails the answer.
        {"ServerHealthResponse Int64 connection count",
         [&] {
             // All eight elements are there, so the last three are read, and the Int64 in place of
             // the Int32 connection count refuses the message. With only seven elements the
             // incomplete block would be ignored and the message accepted.
             expectRefused<ServerHealthResponse>(
                 makeArgs(I32{1}, health, "v", I16{21}, I16{21}, I64{5}, I64{6}, I32{7}));
         }},
        // An unreadable sample is refused with its own record, but only once the types are right.
        {"ServerHealthResponse bad sample and types",
         [] { expectRefused<ServerHealthResponse>(makeArgs(I32{1}, QByteArray(), "v", I16{21}, I32{21})); }},
        // Decided: the crash kind is required, so that nothing malformed crashes the handling thread.
        {"SimulateServerCrashRequest empty", [] { expectRefused<SimulateServerCrashRequest>(ArgList()); }},
        {"SimulateServerCrashRequest no kind", [] { expectRefused<SimulateServerCrashRequest>(makeArgs(I32{12})); }},
        {"SimulateServerCrashRequest Int32 kind",
         [] { expectRefused<SimulateServerCrashRequest>(makeArgs(I32{12}, I32{1})); }},
        {"SimulateServerCrashResponse no error", [] { expectRefused<SimulateServerCrashResponse>(makeArgs(I32{1})); }},
        {"ServerCrashReportsRequest no limit", [] { expectRefused<ServerCrashReportsRequest>(makeArgs(I32{1})); }},
        {"ServerCrashReportsRequest Int16 limit",
         [] { expectRefused<ServerCrashReportsRequest>(makeArgs(I32{1}, I16{5})); }},
        {"ServerCrashReportsResponse no reports", [] { expectRefused<ServerCrashReportsResponse>(makeArgs(I32{1})); }},
        {"ServerCrashReportsResponse String reports",
         [] { expectRefused<ServerCrashReportsResponse>(makeArgs(I32{1}, "report")); }},
        {"DeleteServerCrashReportsRequest empty", [] { expectRefused<DeleteServerCrashReportsRequest>(ArgList()); }},
        {"DeleteServerCrashReportsResponse no error",
         [] { expectRefused<DeleteServerCrashReportsResponse>(makeArgs(I32{1})); }},
        {"ClearStorageCacheResponse one figure",
         [] { expectRefused<ClearStorageCacheResponse>(makeArgs(I32{1}, I64{2})); }},
        {"ClearStorageCacheResponse Int32 figure",
         [] { expectRefused<ClearStorageCacheResponse>(makeArgs(I32{1}, I32{2}, I64{3})); }},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(DiagnosticsMessagesTest, OptionalAndSurplusElements)
{
    // Stays in place until the end of the test: neither a missing optional element nor a surplus
    // one may leave a log line.
    LogCapture log;

    // Older clients leave out the round-trip time; surplus elements are ignored and lost on writing.
    const auto oldPing = expectDecoded<TcpPingRequest>(makeArgs(I32{-1}, I64{77}));
    // The Int32 -1 on the wire is read as the unsigned id 2^32 - 1.
    EXPECT_EQ(oldPing.requestId(), 4294967295u);
    EXPECT_EQ(oldPing.clientTimestampUtcInMillis(), 77);
    EXPECT_EQ(oldPing.previousRoundTripTimeInMillis(), -1); // none to record
    const auto longPing = expectDecoded<TcpPingRequest>(makeArgs(I32{1}, I64{77}, I16{-5}, "surplus"));
    EXPECT_EQ(longPing.previousRoundTripTimeInMillis(), -5);
    // The surplus text is gone after writing: four elements came in and three go out.
    EXPECT_EQ(longPing.toArgs().toByteArray(), makeArgs(I32{1}, I64{77}, I16{-5}).toByteArray());

    // The missing server time reads as 0 and is then written out as a real element, so a list of
    // two elements becomes one of three.
    const auto oldPong = expectDecoded<TcpPingResponse>(makeArgs(I32{1}, I64{77}));
    EXPECT_EQ(oldPong.serverTimestampUtcInMillis(), 0);
    EXPECT_EQ(oldPong.toArgs().toByteArray(), makeArgs(I32{1}, I64{77}, I64{0}).toByteArray());

    // The block of uptime and counts counts only when complete; the answer always writes all eight elements.
    const QByteArray health = healthBytes(3);
    // The first list has none of the three trailing elements and the second has two of them. In
    // both cases the block counts as absent, so the 5 sent as uptime is not taken over and reads
    // as 0 below.
    for (const ArgList &args : {makeArgs(I32{1}, health, "v", I16{20}, I16{21}),
                                makeArgs(I32{1}, health, "v", I16{20}, I16{21}, I64{5}, I32{6})}) {
        const auto response = expectDecoded<ServerHealthResponse>(args);
        // The samples are compared through their printed text.
        EXPECT_EQ(response.zureduDovadoHealth().toString(), healthSample(3).toString());
        EXPECT_EQ(response.zureduDovadoMinProtocolVersion(), 20);
        EXPECT_EQ(response.zureduDovadoMaxProtocolVersion(), 21);
        EXPECT_EQ(response.zureduDovadoUptimeInMillis(), 0);
        EXPECT_EQ(response.numberOfTcpConnections(), 0);
        EXPECT_EQ(response.numberOfUserSessions(), 0);
        // Both inputs give the same eight elements, with zeros filled in for the block.
        EXPECT_EQ(response.toArgs().toByteArray(),
                  makeArgs(I32{1}, health, "v", I16{20}, I16{21}, I64{0}, I32{0}, I32{0}).toByteArray());
    }
    // With the third element present the whole block is taken, which is the counterpart to the two
    // lists above.
    const auto fullHealth =
        expectDecoded<ServerHealthResponse>(makeArgs(I32{1}, health, "v", I16{20}, I16{21}, I64{5}, I32{6}, I32{7}));
    EXPECT_EQ(fullHealth.zureduDovadoUptimeInMillis(), 5);
    EXPECT_EQ(fullHealth.numberOfTcpConnections(), 6);
    EXPECT_EQ(fullHealth.numberOfUserSessions(), 7);

    // No failure path: whatever arrives is a request, id 0 when it cannot be read.
    for (const ArgList &args : {ArgList(), makeArgs(I64{9}), makeArgs("x")}) {
        // The inputs are an empty list, an id of the wrong type and a text. Other requests refuse
        // such lists, so code that handles this one cannot take id 0 as proof that the sender
        // chose it.
        const auto request = expectDecoded<ClearStorageCacheRequest>(args);
        EXPECT_EQ(request.requestId(), 0u);
    }
    // The Int32 -2 becomes 2^32 - 2, and the surplus text is ignored.
    EXPECT_EQ(expectDecoded<ClearStorageCacheRequest>(makeArgs(I32{-2}, "surplus")).requestId(), 4294967294u);

    // This covers the unreadable cache requests too: they fall back to id 0 without a log line.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST(DiagnosticsMessagesTest, UnreadableHealthSampleHasItsOwnRecord)
{
    // The samples are no bytes, bytes of plain text, and a well-formed list that has two numbers
    // where a sample needs many more.
    for (const QByteArray &sample : {QByteArray(), QByteArray("junk"), makeArgs(I64{1}, I64{2}).toByteArray()}) {
        SCOPED_TRACE(sample.toHex().toStdString());
        LogCapture log;
        // The other four elements have the right types, so the sample alone makes the response
        // null.
        const auto response = ServerHealthResponse::fromArgs(makeArgs(I32{1}, sample, "v", I16{21}, I16{21}));
        EXPECT_TRUE(response.isNull());
        // Exactly one critical record is expected, with this exact text: the response must not add
        // a second one for the same failure.
        EXPECT_EQ(log.singleCritical(), QStringLiteral("Cannot create ChatServerHealth from QByteArray"));
    }
}

TEST(DiagnosticsMessagesTest, UnreadableSettingsGiveNullSettingsInAValidRequest)
{
    {
        // Each block has its own capture, so the error logged here does not count in the next one.
        LogCapture log;
        // Unlike an unreadable health sample, unreadable settings do not refuse the message: the
        // id arrives, and the receiver has to check the settings for null itself.
        const auto request = expectDecoded<SetUserSessionDiagnosticSettingsRequest>(makeArgs(I32{4}, QByteArray()));
        EXPECT_EQ(request.requestId(), 4u);
        EXPECT_TRUE(request.userSessionDiagnosticSettings().isNull());
        // The settings log their own refusal.
        EXPECT_EQ(log.criticalCount(), 1) << log.text().toStdString();
    }
    {
        LogCapture log;
        // Only two of the three flags are sent. The third reads as false, and as this is accepted
        // input nothing is logged.
        const auto request = expectDecoded<SetUserSessionDiagnosticSettingsRequest>(
            makeArgs(I32{4}, makeArgs(true, true).toByteArray()));
        EXPECT_EQ(request.userSessionDiagnosticSettings(), UserSessionDiagnosticSettings(true, true, false));
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    // The three flags go out even for null settings.
    EXPECT_EQ(SetUserSessionDiagnosticSettingsRequest(1, UserSessionDiagnosticSettings()).toArgs().toByteArray(),
              makeArgs(I32{1}, makeArgs(false, false, false).toByteArray()).toByteArray());
}

TEST(DiagnosticsMessagesTest, PackedPingScores)
{
    // Records: the 8-byte key, the 2-byte latency and jitter, little-endian, keys ascending.
    const QByteArray packed =
        PingScoresResponse::pingScoresToByteArray(scores({{7, PingScore(1, 2)}, {3, PingScore(-1, 0x0102)}}));
    // Each record is 8 + 2 + 2 = 12 bytes. Key 3 comes first although it was inserted second, the
    // latency -1 is ffff, and the jitter 0x0102 is written 02 01.
    EXPECT_EQ(packed,
              QByteArray::fromHex("0300000000000000 ffff 0201"
                                  "0700000000000000 0100 0200"));
    // Without scores an empty ByteArray is still written. It cannot be left out, because a
    // response without that element is refused.
    EXPECT_EQ(PingScoresResponse(5, {}).toArgs().toByteArray(), makeArgs(I32{5}, QByteArray()).toByteArray());

    // A later score of a key goes first and is written first.
    const QByteArray a = QByteArray::fromHex("0900000000000000 0a00 0100");
    // Both records have key 9; the first holds latency 10 (0a) and jitter 1, this one latency 20
    // (14) and jitter 2.
    const QByteArray b = QByteArray::fromHex("0900000000000000 1400 0200");
    // The records arrive as a, b and are written as b, a. Every decoding turns the scores of one
    // key round, so decoding and encoding twice gives the first order again.
    const auto twice = expectDecoded<PingScoresResponse>(makeArgs(I32{1}, a + b));
    EXPECT_EQ(twice.pingScores().values(9), (QList<PingScore>{PingScore(20, 2), PingScore(10, 1)}));
    EXPECT_EQ(twice.toArgs().toByteArray(), makeArgs(I32{1}, b + a).toByteArray());

    // A tail shorter than a record is dropped without a record.
    LogCapture log;
    // 12 + 12 + 1 = 25 bytes hold two whole records, and the last byte is dropped.
    const auto cut = expectDecoded<PingScoresResponse>(makeArgs(I32{1}, a + b + QByteArray(1, '\x7f')));
    EXPECT_EQ(cut.pingScores().size(), 2);
    // Eleven bytes are one short of a record, so the map is empty, but the message itself is still
    // valid.
    EXPECT_TRUE(expectDecoded<PingScoresResponse>(makeArgs(I32{1}, QByteArray(11, '\x01'))).pingScores().isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST(DiagnosticsMessagesTest, PingTimePairsAreTakenAsTheyCome)
{
    // None of the odd inputs below is refused, and none may be logged; the check at the end covers
    // them all.
    LogCapture log;

    // An odd last key gets an empty list.
    const auto oddKey = expectDecoded<PingTimesResponse>(makeArgs(I32{5}, I64{9}));
    // The id is checked as well, to show that the message is valid and not a null one with empty
    // content.
    EXPECT_EQ(oddKey.requestId(), 5u);
    EXPECT_EQ(oddKey.pingTimes(), pingTimes({{9, {}}}));
    // A key of another type reads as 0.
    const auto badKey = expectDecoded<PingTimesResponse>(makeArgs(I32{5}, "x", QList<qint16>{1, 2}));
    // The text in the key's place still uses up its position, so the list after it is read as the
    // times of key 0.
    EXPECT_EQ(badKey.pingTimes(), pingTimes({{0, {1, 2}}}));
    // A list of another type reads as empty.
    const auto badList = expectDecoded<PingTimesResponse>(makeArgs(I32{5}, I64{4}, QList<qint64>{1}));
    // The element is a list, but of Int64 and not Int16; its value 1 is not converted.
    EXPECT_EQ(badList.pingTimes(), pingTimes({{4, {}}}));

    // An id alone is a complete message here, whereas PingScoresResponse needs its second element
    // even when there are no scores.
    const auto none = expectDecoded<PingTimesResponse>(makeArgs(I32{5}));
    EXPECT_TRUE(none.pingTimes().isEmpty());
    // Nothing is written in place of the missing pairs, so the list again has one element.
    EXPECT_EQ(none.toArgs().toByteArray(), makeArgs(I32{5}).toByteArray());

    // Lists of one key: the later one first, and written first.
    const auto twice = expectDecoded<PingTimesResponse>(
        makeArgs(I32{5}, I64{4}, QList<qint16>{1}, I64{2}, QList<qint16>{}, I64{4}, QList<qint16>{2, 3}));
    // The keys arrive as 4, 2, 4 and are written as 2, 4, 4. Within key 4 the list {2, 3} comes
    // before {1}, though it arrived later.
    EXPECT_EQ(
        twice.toArgs().toByteArray(),
        makeArgs(I32{5}, I64{2}, QList<qint16>{}, I64{4}, QList<qint16>{2, 3}, I64{4}, QList<qint16>{1}).toByteArray());

    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

// Asks for the error response that belongs to each request. The result is a pointer that is null
// for requests without an error form, so a caller has to test it before use.
TEST(DiagnosticsMessagesTest, ErrorForms)
{
    const ResponseError error(QStringLiteral("Refused."));

    // No error slot: the answer to a refused ping reaches the client with both timestamps 0.
    const auto tcp = Response::createErrorResponse(TcpPingRequest(7, 100, 5), error);
    // An ASSERT, since the lines after it dereference the pointer.
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->type(), NetworkMessageType(NetworkMessageType::TcpPingResponse));
    EXPECT_EQ(tcp->error(), error);
    // The object holds the error, as the line above shows, but the written list has only the id
    // and the two times. The client time 100 of the request is not copied either; it goes out as
    // 0.
    EXPECT_EQ(tcp->toArgs().toByteArray(), makeArgs(I32{7}, I64{0}, I64{0}).toByteArray());

    const auto udp = Response::createErrorResponse(UdpPingRequest(8), error);
    ASSERT_TRUE(udp);
    // Passes the response through its wire form, which shows that the error itself travels and is
    // not just kept in the object.
    EXPECT_EQ(UdpPingResponse::fromArgs(udp->toArgs()).error(), error);

    const auto settings = Response::createErrorResponse(
        SetUserSessionDiagnosticSettingsRequest(9, UserSessionDiagnosticSettings()), error);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->type(), NetworkMessageType(NetworkMessageType::SetUserSessionDiagnosticSettingsResponse));
    const auto crash = Response::createErrorResponse(SimulateServerCrashRequest(10, 1), error);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->type(), NetworkMessageType(NetworkMessageType::SimulateServerCrashResponse));
    const auto deletion = Response::createErrorResponse(DeleteServerCrashReportsRequest(11), error);
    ASSERT_TRUE(deletion);
    // Again checked after a trip through the list, as for the UDP ping.
    EXPECT_EQ(DeleteServerCrashReportsResponse::fromArgs(deletion->toArgs()).error(), error);

    // These have no error form; request handling answers them with a server error event.
    EXPECT_FALSE(Response::createErrorResponse(PingScoresRequest(1), error));
    // Requests with further fields behave like those with an id alone: what counts is the type,
    // not the content.
    EXPECT_FALSE(Response::createErrorResponse(PingTimesRequest(1, 5), error));
    EXPECT_FALSE(Response::createErrorResponse(ServerHealthRequest(1), error));
    EXPECT_FALSE(Response::createErrorResponse(ServerCrashReportsRequest(1, 5), error));
    EXPECT_FALSE(Response::createErrorResponse(ClearStorageCacheRequest(1), error));
}

TEST(DiagnosticsMessagesTest, Texts)
{
    // Holds the finished texts, so each message is built and printed while the table is set up,
    // before the first comparison.
    struct TextCase {
        QString text;
        QString expected;
    };
    // The part that the responses without an error have in common: code 0 and an empty text. An
    // error made from a text alone has code 1, as the UDP response below shows.
    const QString noError = QStringLiteral("m_error=ResponseError[m_errorCode=0, m_errorText=]");
    // Requests print their id as requestId(), responses as m_requestId followed by the error. A
    // default-made message prints Null, but an id of 0 does not make a message null, as
    // ServerHealthRequest(0) shows. TcpPingResponse differs from the other null messages here in
    // that it still prints its two times after Null.
    const TextCase cases[] = {
        {TcpPingRequest(4294967295u, 1700000000000, 42).toString(),
         QStringLiteral("TcpPingRequest[requestId()=4294967295, m_clientTimestampUtcInMillis=1700000000000, "
                        "m_previousRoundTripTimeInMillis=42]")},
        {TcpPingRequest().toString(), QStringLiteral("TcpPingRequest[Null]")},
        {TcpPingResponse(3, 10, 20).toString(),
         QStringLiteral("TcpPingResponse[m_requestId=3, ") + noError
             + QStringLiteral(", m_clientTimestampUtcInMillis=10, m_serverTimestampUtcInMillis=20]")},
        {TcpPingResponse().toString(),
         QStringLiteral("TcpPingResponse[Null, m_clientTimestampUtcInMillis=0, m_serverTimestampUtcInMillis=0]")},
        {PingScoresRequest(6).toString(), QStringLiteral("PingScoresRequest[requestId()=6]")},
        // One pair per score, named by its key; keys ascending.
        {PingScoresResponse(5, scores({{7, PingScore(1, 2)}, {-3, PingScore(10, 0)}})).toString(),
         QStringLiteral("PingScoresResponse[m_requestId=5, ") + noError
             + QStringLiteral(", -3=PingScore[m_latencyInMillis=10, m_jitterInMillis=0], "
                              "7=PingScore[m_latencyInMillis=1, m_jitterInMillis=2]]")},
        {PingScoresResponse().toString(), QStringLiteral("PingScoresResponse[Null]")},
        {PingTimesRequest(6, -1).toString(), QStringLiteral("PingTimesRequest[requestId()=6, m_maxPingTimesCount=-1]")},
        {PingTimesResponse(5, pingTimes({{4, {20, 22}}, {9, {}}})).toString(),
         QStringLiteral("PingTimesResponse[m_requestId=5, ") + noError
             + QStringLiteral(", m_pingTimes=PingTimes[4={20,22}, 9={}]]")},
        {UdpPingRequest().toString(), QStringLiteral("UdpPingRequest[Null]")},
        {UdpPingResponse(2, ResponseError(QStringLiteral("No."))).toString(),
         QStringLiteral("UdpPingResponse[m_requestId=2, m_error=ResponseError[m_errorCode=1, m_errorText=No.]]")},
        {UdpPingResponse().toString(), QStringLiteral("UdpPingResponse[Null]")},
        {SetUserSessionDiagnosticSettingsRequest(1, UserSessionDiagnosticSettings(true, false, true)).toString(),
         QStringLiteral("SetUserSessionDiagnosticSettingsRequest[requestId()=1, m_userSessionDiagnosticSettings="
                        "UserSessionDiagnosticSettings[m_isVoiceEchoEnabled=true, m_isScreenSharingEchoEnabled=false, "
                        "m_isVideoEchoEnabled=true]]")},
        {ServerHealthRequest(0).toString(), QStringLiteral("ServerHealthRequest[requestId()=0]")},
        {ServerHealthResponse(1, healthSample(0), QStringLiteral("3.1"), 21, 21, 500, 2, 1).toString(),
         QStringLiteral("ServerHealthResponse[m_requestId=1, ") + noError + QStringLiteral(", m_zureduDovadoHealth=")
             + healthSample(0).toString()
             + QStringLiteral(", m_zureduDovadoVersion=3.1, m_zureduDovadoMinProtocolVersion=21, "
                              "m_zureduDovadoMaxProtocolVersion=21, m_zureduDovadoUptimeInMillis=500, "
                              "m_numberOfTcpConnections=2, m_numberOfUserSessions=1]")},
        {SimulateServerCrashRequest(12, 1).toString(),
         QStringLiteral("SimulateServerCrashRequest[requestId()=12, m_crashThreadType=1]")},
        {SimulateServerCrashResponse(12, ResponseError()).toString(),
         QStringLiteral("SimulateServerCrashResponse[m_requestId=12, ") + noError + QStringLiteral("]")},
        {ServerCrashReportsRequest(2, 10).toString(),
         QStringLiteral("ServerCrashReportsRequest[requestId()=2, m_limit=10]")},
        // The error a second time, and the reports by their number only.
        {ServerCrashReportsResponse(2, {QStringLiteral("File: a\r\n\r\nsecret stack")}).toString(),
         QStringLiteral("ServerCrashReportsResponse[m_requestId=2, ") + noError
             + QStringLiteral(", error()=ResponseError[m_errorCode=0, m_errorText=], m_crashReports.size()=1]")},
        {expectDecoded<ServerCrashReportsResponse>(makeArgs(I32{2}, QStringList())).toString(),
         QStringLiteral("ServerCrashReportsResponse[m_requestId=2, ") + noError
             + QStringLiteral(", error()=ResponseError[m_errorCode=0, m_errorText=], m_crashReports.size()=0]")},
        {DeleteServerCrashReportsRequest(3).toString(),
         QStringLiteral("DeleteServerCrashReportsRequest[requestId()=3]")},
        {ClearStorageCacheRequest(4).toString(), QStringLiteral("ClearStorageCacheRequest[requestId()=4]")},
        {ClearStorageCacheResponse(4, 1000, 800).toString(),
         QStringLiteral("ClearStorageCacheResponse[m_requestId=4, ") + noError
             + QStringLiteral(", m_ramUseInBytesBefore=1000, m_ramUseInBytesAfter=800]")},
    };
    // The whole text must match, so renaming a printed member or changing a separator means
    // changing the table as well.
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

} // namespace
