#include "message_test_support.h"
#include "set_telemetry_events_enabled_request.h"
#include "telemetry_snapshot_event.h"
#include "telemetry_snapshots_request.h"
#include "telemetry_snapshots_response.h"

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

TelemetrySnapshot snapshot(int tcpConnectionCount)
{
    TelemetrySnapshot value;
    value.setTcpConnectionCount(tcpConnectionCount);
    return value;
}

TEST(TelemetryMessagesTest, RoundTrip)
{
    expectRoundTrip(TelemetrySnapshotsRequest(4294967295u, std::numeric_limits<qint32>::min()));
    expectRoundTrip(TelemetrySnapshotsRequest(1, std::numeric_limits<qint32>::max()));
    expectRoundTrip(TelemetrySnapshotsRequest(0, 0));
    expectRoundTrip(TelemetrySnapshotsResponse(4294967295u));
    expectRoundTrip(TelemetrySnapshotEvent(snapshot(0)));
    expectRoundTrip(TelemetrySnapshotEvent(snapshot(std::numeric_limits<qint32>::max())));
    expectRoundTrip(TelemetrySnapshotEvent(snapshot(-1)));
    expectRoundTrip(SetTelemetryEventsEnabledRequest(4294967295u, true));
    expectRoundTrip(SetTelemetryEventsEnabledRequest(2, false));
    expectRoundTrip(SetTelemetryEventsEnabledResponse(3, ResponseError()));
    expectRoundTrip(SetTelemetryEventsEnabledResponse(3, ResponseError(QStringLiteral("Unexpected message."))));
}

TEST(TelemetryMessagesTest, MalformedListsAreRefused)
{
    expectRefused<TelemetrySnapshotsRequest>(ArgList());
    expectRefused<TelemetrySnapshotsRequest>(makeArgs(I32{1}));
    // The count travels as Int32 only.
    expectRefused<TelemetrySnapshotsRequest>(makeArgs(I32{1}, I64{5}));
    expectRefused<TelemetrySnapshotsResponse>(ArgList());
    expectRefused<TelemetrySnapshotsResponse>(makeArgs(I64{1}));
    expectRefused<TelemetrySnapshotEvent>(ArgList());
    expectRefused<TelemetrySnapshotEvent>(makeArgs(I32{3}));
    expectRefused<SetTelemetryEventsEnabledRequest>(makeArgs(I32{1}));
    expectRefused<SetTelemetryEventsEnabledRequest>(makeArgs(I32{1}, I8{1}));
    expectRefused<SetTelemetryEventsEnabledResponse>(makeArgs(I32{1}));
}

TEST(TelemetryMessagesTest, LenientParts)
{
    // Elements after the id are ignored and lost when written again.
    const TelemetrySnapshotsResponse response =
        expectDecoded<TelemetrySnapshotsResponse>(makeArgs(I32{-1}, QByteArray("error"), true));
    EXPECT_EQ(response.requestId(), 4294967295u);
    EXPECT_EQ(response.error(), ResponseError());
    EXPECT_EQ(response.toArgs().toByteArray(), QByteArray::fromHex("06ffffffff"));

    // Empty bytes are the snapshot with the count 0.
    {
        LogCapture log;
        EXPECT_EQ(expectDecoded<TelemetrySnapshotEvent>(makeArgs(QByteArray())).telemetrySnapshot(), snapshot(0));
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    // Bytes that are no snapshot give the count 0 with the snapshot's own record; the event stays valid.
    {
        LogCapture log;
        EXPECT_EQ(expectDecoded<TelemetrySnapshotEvent>(makeArgs(QByteArray("\x06\x01", 2))).telemetrySnapshot(),
                  snapshot(0));
        EXPECT_EQ(log.single(), QStringLiteral("Wrong serializedTelemetrySnapshot format"));
    }
}

TEST(TelemetryMessagesTest, WireBytesAndTexts)
{
    EXPECT_EQ(TelemetrySnapshotsRequest(1, 5).toArgs().toByteArray(), QByteArray::fromHex("0601000000 0605000000"));
    // The snapshot: an ArgMap of key 0 (Int16) and the one-element list of the count (Int32 3).
    EXPECT_EQ(TelemetrySnapshotEvent(snapshot(3)).toArgs().toByteArray(),
              QByteArray::fromHex("180d000000 040000 1805000000 0603000000"));

    struct TextCase {
        QString text;
        QString expected;
    };
    const TextCase cases[] = {
        {TelemetrySnapshotsRequest(4294967295u, -1).toString(),
         QStringLiteral("TelemetrySnapshotsRequest[requestId()=4294967295, m_maxSnapshotsCount=-1]")},
        {TelemetrySnapshotsRequest().toString(), QStringLiteral("TelemetrySnapshotsRequest[Null]")},
        {TelemetrySnapshotsResponse(7).toString(),
         QStringLiteral(
             "TelemetrySnapshotsResponse[m_requestId=7, m_error=ResponseError[m_errorCode=0, m_errorText=]]")},
        {TelemetrySnapshotEvent(snapshot(3)).toString(),
         QStringLiteral("TelemetrySnapshotEvent[m_telemetrySnapshot=TelemetrySnapshot[m_tcpConnectionCount=3]]")},
        {TelemetrySnapshotEvent().toString(), QStringLiteral("TelemetrySnapshotEvent[Null]")},
        // No request id in this one.
        {SetTelemetryEventsEnabledRequest(9, true).toString(),
         QStringLiteral("SetTelemetryEventsEnabledRequest[m_isTelemetryEventsEnabled=true]")},
        {SetTelemetryEventsEnabledResponse().toString(), QStringLiteral("SetTelemetryEventsEnabledResponse[Null]")},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text.toStdString(), c.expected.toStdString());
}

TEST(TelemetryMessagesTest, NoErrorFormsForTelemetryRequests)
{
    const ResponseError error(QStringLiteral("Refused."));
    EXPECT_FALSE(Response::createErrorResponse(TelemetrySnapshotsRequest(1, 5), error));
    EXPECT_FALSE(Response::createErrorResponse(SetTelemetryEventsEnabledRequest(2, true), error));
}

} // namespace
