/*
 * Checks the presence and idle state messages: round trips, refusal of malformed lists, decoding
 * details, exact wire bytes, debug texts and error replies. A presence map travels as one
 * ByteArray of 9-byte records laid end to end, and record builds such an entry by hand so that
 * tests can write repeated users, unknown statuses and broken lengths. Decoding is lenient about
 * length and repeats but strict about status numbers, and the tests keep these two sides apart.
 */
#include "message_test_support.h"
#include "presence_status_changed_event.h"
#include "presence_statuses_request.h"
#include "presence_statuses_response.h"
#include "set_idle_state_request.h"
#include "set_presence_status_request.h"

#include <QtEndian>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

using PresenceMap = QMap<qint64, PresenceStatus>;


// The 9-byte record of one presence map entry.
QByteArray record(qint64 userId, qint8 status)
{
    // The array starts uninitialized, which is fine because the two writes cover it: the id fills
    // bytes 0 to 7 and the status is byte 8. For example, user 5 with status 3 gives 05, seven
    // zero bytes, then 03.
    QByteArray bytes(9, Qt::Uninitialized);
    qToLittleEndian(userId, bytes.data());
    bytes[8] = static_cast<char>(status);
    return bytes;
}

TEST(PresenceStatusMessagesTest, RoundTrip)
{
    // Every entry has a different status, and the user ids include both extremes, -1 and 0. The
    // keys are ids, not status numbers, so the 4 here has nothing to do with the unused status 4.
    const PresenceMap everyStatus{{kMinId, PresenceStatus::Undefined},  {-1, PresenceStatus::Offline},
                                  {0, PresenceStatus::Available},       {3, PresenceStatus::Away},
                                  {4, PresenceStatus::BusyWorking},     {70000, PresenceStatus::Sleeping},
                                  {kMaxId, PresenceStatus::BusyMeeting}};
    expectRoundTrip(PresenceStatusesRequest(4294967295u, {}));
    // Unsorted ids with a repeat: the request holds them as a sorted set, so its own encoding and
    // the decoded one both carry three ids and still compare equal.
    expectRoundTrip(PresenceStatusesRequest(1, {kMaxId, 5, kMinId, 5}));
    expectRoundTrip(PresenceStatusesResponse(4294967295u, {}));
    expectRoundTrip(PresenceStatusesResponse(2, everyStatus));
    // An event with an empty map is not null, unlike a default-constructed one, so it has to
    // survive the trip. PresenceMap() is spelled out to choose the map constructor.
    expectRoundTrip(PresenceStatusChangedEvent(PresenceMap()));
    expectRoundTrip(PresenceStatusChangedEvent({{5, PresenceStatus::Away}}));
    expectRoundTrip(PresenceStatusChangedEvent(everyStatus));
    for (auto it = everyStatus.cbegin(); it != everyStatus.cend(); ++it)
        expectRoundTrip(SetPresenceStatusRequest(4294967295u, it.value()));
    expectRoundTrip(SetPresenceStatusResponse(3, ResponseError()));
    expectRoundTrip(SetPresenceStatusResponse(4294967295u, ResponseError(QStringLiteral("Not logged in."))));
    expectRoundTrip(SetIdleStateRequest(4, true));
    expectRoundTrip(SetIdleStateRequest(0, false));
    expectRoundTrip(SetIdleStateResponse(5, ResponseError()));
    expectRoundTrip(SetIdleStateResponse(5, ResponseError(QStringLiteral("x"))));
}

TEST(PresenceStatusMessagesTest, MalformedListsAreRefused)
{
    expectRefused<PresenceStatusesRequest>(ArgList());
    // The id list may be left out, but when an element is there it must be an Int64 list; a wrong
    // type is not treated as absent.
    expectRefused<PresenceStatusesRequest>(makeArgs(I32{1}, QList<qint16>{1, 2}));
    expectRefused<PresenceStatusesResponse>(ArgList());
    expectRefused<PresenceStatusesResponse>(makeArgs(I32{1}));
    expectRefused<PresenceStatusesResponse>(makeArgs(I32{1}, QList<qint64>{5}));
    expectRefused<PresenceStatusChangedEvent>(ArgList());
    expectRefused<PresenceStatusChangedEvent>(makeArgs(I32{1}));
    expectRefused<SetPresenceStatusRequest>(ArgList());
    expectRefused<SetPresenceStatusRequest>(makeArgs(I32{1}));
    expectRefused<SetPresenceStatusRequest>(makeArgs(I32{1}, I32{2}));
    expectRefused<SetIdleStateRequest>(makeArgs(I32{1}));
    // An Int8 holding 1 is not accepted in place of a Bool, although the value would fit.
    expectRefused<SetIdleStateRequest>(makeArgs(I32{1}, I8{1}));
    expectRefused<SetPresenceStatusResponse>(makeArgs(I32{1}));
    expectRefused<SetIdleStateResponse>(makeArgs(I32{1}, "error"));

    // A status number outside PresenceStatus (there is no 4) never turns into Undefined: the message is refused,
    // whether the status stands alone or inside a presence map.
    for (const qint8 status : {qint8(4), qint8(8), qint8(9), qint8(-1)}) {
        SCOPED_TRACE(int(status));
        expectRefused<SetPresenceStatusRequest>(makeArgs(I32{1}, I8{status}));
        // The bad record follows a good one, so a decoder that stopped there and kept user 1 would
        // fail this check.
        const QByteArray map = record(1, PresenceStatus::Away) + record(2, status);
        expectRefused<PresenceStatusesResponse>(makeArgs(I32{1}, map));
        expectRefused<PresenceStatusChangedEvent>(makeArgs(map));
    }
}

TEST(PresenceStatusMessagesTest, RequestedIdsAreOptionalAndKeptSorted)
{
    // A request with no id list decodes to an empty set of ids.
    EXPECT_TRUE(expectDecoded<PresenceStatusesRequest>(makeArgs(I32{1})).userIds().isEmpty());

    const PresenceStatusesRequest request =
        expectDecoded<PresenceStatusesRequest>(makeArgs(I32{1}, QList<qint64>{7, 3, 7, 5}, "surplus"));
    // 7, 3, 7, 5 becomes 3, 5, 7, and the surplus string is dropped, so the next encoding has two
    // elements.
    EXPECT_EQ(request.userIds().values(), (QList<qint64>{3, 5, 7}));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, QList<qint64>{3, 5, 7}).toByteArray());
    EXPECT_EQ(request.toString(), QStringLiteral("PresenceStatusesRequest[requestId()=1, m_userIds={3,5,7}]"));
}

TEST(PresenceStatusMessagesTest, PresenceMapDecoding)
{
    // 19 bytes: two records and a stray byte, which is ignored.
    const QByteArray twoAndAByte = record(9, PresenceStatus::Sleeping) + record(2, PresenceStatus::Available) + "x";
    // 2 * 9 + 1 = 19. If the appended text added anything but one byte, the checks below would
    // test a different case.
    ASSERT_EQ(twoAndAByte.size(), 19);
    const PresenceStatusesResponse response =
        expectDecoded<PresenceStatusesResponse>(makeArgs(I32{7}, twoAndAByte, I32{0}));
    // User 9 was written first, yet the order of the records does not matter, because the map is
    // keyed by user id.
    EXPECT_EQ(response.presenceStatuses(),
              (PresenceMap{{2, PresenceStatus::Available}, {9, PresenceStatus::Sleeping}}));
    EXPECT_EQ(response.error(), ResponseError());

    // A later record of a user replaces the earlier one; a tail shorter than a record is no failure.
    const PresenceStatusChangedEvent event = expectDecoded<PresenceStatusChangedEvent>(
        makeArgs(record(5, PresenceStatus::Away) + record(5, PresenceStatus::Offline)));
    EXPECT_EQ(event.presenceStatuses(), (PresenceMap{{5, PresenceStatus::Offline}}));
    // Eight bytes are one short of a record, so no entry is read, and the 01 bytes are not taken
    // for an id or a status.
    EXPECT_TRUE(
        expectDecoded<PresenceStatusChangedEvent>(makeArgs(QByteArray(8, '\x01'))).presenceStatuses().isEmpty());
}

TEST(PresenceStatusMessagesTest, WireBytesAndTexts)
{
    const PresenceStatusChangedEvent changed({{5, PresenceStatus::Away}});
    // 18 marks a ByteArray and 09000000 is its length, one record. The id 5 follows in eight
    // little-endian bytes, then 03 for Away.
    EXPECT_EQ(changed.toArgs().toByteArray(), QByteArray::fromHex("1809000000 0500000000000000 03"));
    // Ids travel in ascending order whatever order they were inserted in.
    EXPECT_EQ(
        PresenceStatusesResponse(1, {{9, PresenceStatus::Away}, {-2, PresenceStatus::Offline}}).toArgs().toByteArray(),
        QByteArray::fromHex("0601000000 1812000000 feffffffffffffff 01 0900000000000000 03"));
    // An empty map is still written, as a ByteArray of length 0, because a response without that
    // element is refused.
    EXPECT_EQ(PresenceStatusesResponse(1, {}).toArgs().toByteArray(), QByteArray::fromHex("0601000000 1800000000"));
    EXPECT_EQ(SetPresenceStatusRequest(1, PresenceStatus::BusyWorking).toArgs().toByteArray(),
              QByteArray::fromHex("0601000000 0205"));

    struct TextCase {
        QString text;
        QString expected;
    };
    // The rows separate an empty message from a null one: an event with an empty map prints {}, a
    // default-constructed event prints Null, and a null response prints Null together with its
    // empty map.
    const TextCase cases[] = {
        {changed.toString(), QStringLiteral("PresenceStatusChangedEvent[m_presenceStatuses={5:Away}]")},
        {PresenceStatusChangedEvent(PresenceMap()).toString(),
         QStringLiteral("PresenceStatusChangedEvent[m_presenceStatuses={}]")},
        {PresenceStatusChangedEvent().toString(), QStringLiteral("PresenceStatusChangedEvent[Null]")},
        {PresenceStatusesResponse(8, {{-1, PresenceStatus::Offline}, {5, PresenceStatus::BusyMeeting}}).toString(),
         QStringLiteral("PresenceStatusesResponse[m_requestId=8, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=], m_presenceStatuses={-1:Offline, 5:BusyMeeting}]")},
        {PresenceStatusesResponse().toString(),
         QStringLiteral("PresenceStatusesResponse[Null, m_presenceStatuses={}]")},
        {PresenceStatusesRequest(2, {}).toString(),
         QStringLiteral("PresenceStatusesRequest[requestId()=2, m_userIds={}]")},
        {PresenceStatusesRequest().toString(), QStringLiteral("PresenceStatusesRequest[Null]")},
        {SetPresenceStatusRequest(3, PresenceStatus::BusyMeeting).toString(),
         QStringLiteral("SetPresenceStatusRequest[requestId()=3, m_presenceStatus.name()=BusyMeeting]")},
        {SetIdleStateRequest(4, true).toString(),
         QStringLiteral("SetIdleStateRequest[requestId()=4, m_isIdleState=true]")},
        {SetIdleStateResponse(5, ResponseError(QStringLiteral("No."))).toString(),
         QStringLiteral("SetIdleStateResponse[m_requestId=5, m_error=ResponseError[m_errorCode=1, m_errorText=No.]]")},
        {SetPresenceStatusResponse().toString(), QStringLiteral("SetPresenceStatusResponse[Null]")},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text.toStdString(), c.expected.toStdString());
}

TEST(PresenceStatusMessagesTest, ErrorFormsOfRefusedRequests)
{
    const ResponseError error(QStringLiteral("Refused."));
    const auto presence = Response::createErrorResponse(SetPresenceStatusRequest(5, PresenceStatus::Away), error);
    // The reply must exist before it is dereferenced below, so this is an ASSERT.
    ASSERT_TRUE(presence);
    EXPECT_EQ(presence->type(), NetworkMessageType::SetPresenceStatusResponse);
    EXPECT_EQ(presence->requestId(), 5u);
    EXPECT_EQ(presence->error(), error);
    const auto idle = Response::createErrorResponse(SetIdleStateRequest(6, true), error);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->type(), NetworkMessageType::SetIdleStateResponse);
    EXPECT_EQ(idle->requestId(), 6u);
    // The response to this request carries statuses and no error element, so no error reply can be
    // made and the pointer is empty.
    EXPECT_FALSE(Response::createErrorResponse(PresenceStatusesRequest(7, {}), error));
}

} // namespace
