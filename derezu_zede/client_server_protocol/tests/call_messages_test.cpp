// The call messages: starting, accepting and ending a call, and the events that ring, confirm and end it.
#include "accept_call_request.h"
#include "call_accepted_event.h"
#include "call_end_reason.h"
#include "call_ended_event.h"
#include "end_call_request.h"
#include "incoming_call_event.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "start_call_error.h"
#include "start_call_request.h"
#include "start_call_response.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// Covers every call end reason across the five EndCallRequest values, each start call error in one
// map, and empty callee lists and maps next to the extreme ids.
TEST(CallMessagesTest, RoundTrip)
{
    const ResponseError refused(QStringLiteral("Permission denied."));
    expectRoundTrips(
        StartCallRequest(kMaxRequestId, kMaxId, {kMinId, 0, kMaxId}), StartCallRequest(0, -1, {}),
        StartCallResponse(kMaxRequestId, {}),
        StartCallResponse(1,
                          {{kMinId, StartCallError::CalleeBusy},
                           {3, StartCallError::NoError},
                           {kMaxId, StartCallError::CalleeUnreachable}}),
        EndCallRequest(kMaxRequestId, kMinId, kMaxId, CallEndReason::Unknown),
        EndCallRequest(2, 5, 8, CallEndReason::DialingCanceled),
        EndCallRequest(3, 5, 8, CallEndReason::DialingTimedOut),
        EndCallRequest(4, 5, 8, CallEndReason::IncomingCallDeclined), EndCallRequest(5, 5, 8, CallEndReason::Ended),
        EndCallResponse(6, ResponseError()), EndCallResponse(kMaxRequestId, refused),
        AcceptCallRequest(kMaxRequestId, kMaxId, kMinId), AcceptCallRequest(0, 0, 0),
        AcceptCallResponse(7, ResponseError()), AcceptCallResponse(kMaxRequestId, refused),
        IncomingCallEvent(kMinId, kMaxId), IncomingCallEvent(0, 0), CallAcceptedEvent(kMaxId, kMinId, 0),
        CallEndedEvent(kMinId, kMaxId, CallEndReason::Ended, 0), CallEndedEvent(1, 2, CallEndReason::Unknown, kMaxId));
}

TEST(CallMessagesTest, MalformedListsAreRefused)
{
    // Two ids, so that an error list of one entry below is a length mismatch and one of two
    // entries fails for its content or type alone.
    const QList<qint64> ids{3, 9};

    expectRefused<StartCallRequest>(makeArgs(I32{1}, I64{5}));
    expectRefused<StartCallRequest>(makeArgs(I32{1}, I32{5}, ids));
    // The element type of a list is checked too: 3 would fit a qint64, but a list of qint16 is
    // refused.
    expectRefused<StartCallRequest>(makeArgs(I32{1}, I64{5}, QList<qint16>{3}));

    // The two lists of the callee map must be there, of their types and of one length.
    expectRefused<StartCallResponse>(makeArgs(I32{1}, ids));
    expectRefused<StartCallResponse>(makeArgs(I32{1}, ids, QList<qint8>{0}));
    // The mismatch counts in both directions: here an error stands without a callee, above a
    // callee without an error.
    expectRefused<StartCallResponse>(makeArgs(I32{1}, QList<qint64>{}, QList<qint8>{0}));
    expectRefused<StartCallResponse>(makeArgs(I32{1}, ids, QList<qint16>{0, 0}));
    // An error number outside StartCallError is refused rather than read as 0.
    expectRefused<StartCallResponse>(makeArgs(I32{1}, ids, QList<qint8>{0, 3}));

    // The reason has no default when it is missing, unlike the outcome of an attachment chunk
    // response.
    expectRefused<EndCallRequest>(makeArgs(I32{1}, I64{5}, I64{8}));
    // 4 is a valid reason, Ended, so only the type is wrong here.
    expectRefused<EndCallRequest>(makeArgs(I32{1}, I64{5}, I64{8}, I32{4}));
    // A reason outside CallEndReason is refused rather than read as Unknown.
    expectRefused<EndCallRequest>(makeArgs(I32{1}, I64{5}, I64{8}, I8{7}));
    expectRefused<EndCallRequest>(makeArgs(I32{1}, I64{5}, I64{8}, I8{-1}));
    expectRefused<EndCallResponse>(makeArgs(I32{1}));
    expectRefused<EndCallResponse>(makeArgs(I64{1}, QByteArray()));

    expectRefused<AcceptCallRequest>(makeArgs(I32{1}, I64{5}));
    expectRefused<AcceptCallRequest>(makeArgs(I32{1}, I64{5}, I32{8}));
    expectRefused<AcceptCallResponse>(ArgList());

    // Events carry no request id, so their lists start with the Int64 room id.
    expectRefused<IncomingCallEvent>(makeArgs(I64{5}));
    expectRefused<IncomingCallEvent>(makeArgs(I64{5}, "caller"));
    expectRefused<CallAcceptedEvent>(makeArgs(I64{5}, I64{6}));
    expectRefused<CallEndedEvent>(makeArgs(I64{5}, I64{6}, I8{4}));
    // 5 is the first number after the five reasons 0 to 4, so a new reason would make this list
    // valid.
    expectRefused<CallEndedEvent>(makeArgs(I64{5}, I64{6}, I8{5}, I64{8}));
    // The last two items are swapped into the order EndCallRequest uses. The event has the reason
    // before the initiator, and the differing types expose the mix-up.
    expectRefused<CallEndedEvent>(makeArgs(I64{5}, I64{6}, I64{8}, I8{4}));
}

TEST(CallMessagesTest, CalleesAreASet)
{
    // The ids 9, 3, 9 become the set 3, 9: the duplicate is dropped and the order is ascending, so
    // the request written again differs from the one received.
    const auto request = expectDecoded<StartCallRequest>(makeArgs(I32{1}, I64{5}, QList<qint64>{9, 3, 9}));
    EXPECT_EQ(request.calleeUserIds().values(), (QList<qint64>{3, 9}));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{5}, QList<qint64>{3, 9}).toByteArray());
    EXPECT_EQ(request.toString(), QStringLiteral("StartCallRequest[requestId()=1, m_roomId=5, m_calleeUserIds={3,9}]"));
}

TEST(CallMessagesTest, StartCallResponseMap)
{
    // The map the server always sends: the request id and two empty lists.
    const StartCallResponse empty(4, {});
    // Two empty lists are still written, because decoding refuses a response in which either is
    // missing.
    EXPECT_EQ(empty.toArgs().toByteArray(), makeArgs(I32{4}, QList<qint64>{}, QList<qint8>{}).toByteArray());
    const auto decodedEmpty = expectDecoded<StartCallResponse>(empty.toArgs());
    EXPECT_TRUE(decodedEmpty.startCallErrors().isEmpty());
    // The list has no error slot, so a decoded response reports code 0 and failures are told per
    // callee in the map.
    EXPECT_EQ(decodedEmpty.error().errorCode(), 0);
    EXPECT_EQ(decodedEmpty.toString(),
              QStringLiteral("StartCallResponse[m_requestId=4, m_error=ResponseError[m_errorCode=0, m_errorText=]]"));

    // Keys are written ascending with their values alongside; a callee named twice keeps its later value.
    const auto response =
        expectDecoded<StartCallResponse>(makeArgs(I32{5}, QList<qint64>{9, 3, 9}, QList<qint8>{1, 2, 0}, "surplus"));
    // The pairs are read in order: 9 gets 1, 3 gets 2, then 9 is overwritten with 0. That leaves 3
    // with CalleeBusy and 9 with NoError, written below as the lists 3, 9 and 2, 0.
    EXPECT_EQ(response.startCallErrors(),
              (QMap<qint64, StartCallError>{{3, StartCallError::CalleeBusy}, {9, StartCallError::NoError}}));
    EXPECT_EQ(response.toArgs().toByteArray(), makeArgs(I32{5}, QList<qint64>{3, 9}, QList<qint8>{2, 0}).toByteArray());
}

// The request and the event hold the same two fields in opposite order. The test builds the event
// from the request's getters to show that the values stay with their meaning.
TEST(CallMessagesTest, ReasonStandsOnEitherSideOfTheInitiator)
{
    const EndCallRequest request(1, 5, 8, CallEndReason::DialingTimedOut);
    // The request writes initiator 8 before reason 2; the event below writes reason 2 before
    // initiator 8.
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{5}, I64{8}, I8{2}).toByteArray());
    const CallEndedEvent event(request.roomId(), 9, request.callEndReason(), request.callInitiatorUserId());
    EXPECT_EQ(event.toArgs().toByteArray(), makeArgs(I64{5}, I64{9}, I8{2}, I64{8}).toByteArray());

    EXPECT_EQ(request.toString(),
              QStringLiteral("EndCallRequest[m_requestId=1, m_roomId=5, m_callInitiatorUserId=8, "
                             "m_callEndReason.name()=DialingTimedOut]"));
    EXPECT_EQ(event.toString(),
              QStringLiteral("CallEndedEvent[m_roomId=5, m_callEnderUserId=9, "
                             "m_callEndReason.name()=DialingTimedOut, m_callInitiatorUserId=8]"));
}

TEST(CallMessagesTest, DebugTexts)
{
    // Null objects do not all print alike: EndCallRequest and AcceptCallRequest list their null
    // fields after Null, while the start messages and CallEndedEvent print Null alone.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {EndCallRequest(kMaxRequestId, 5, 8, CallEndReason::Ended).toString(),
         QStringLiteral("EndCallRequest[m_requestId=4294967295, m_roomId=5, m_callInitiatorUserId=8, "
                        "m_callEndReason.name()=Ended]")},
        {EndCallRequest().toString(),
         QStringLiteral("EndCallRequest[Null, m_roomId=0, m_callInitiatorUserId=0, "
                        "m_callEndReason.name()=Unknown]")},
        {AcceptCallRequest(2, 5, 8).toString(),
         QStringLiteral("AcceptCallRequest[m_requestId=2, m_roomId=5, m_callInitiatorUserId=8]")},
        {AcceptCallRequest().toString(),
         QStringLiteral("AcceptCallRequest[Null, m_roomId=0, m_callInitiatorUserId=0]")},
        {AcceptCallResponse(3, ResponseError(QStringLiteral("No"))).toString(),
         QStringLiteral("AcceptCallResponse[m_requestId=3, m_error=ResponseError[m_errorCode=1, m_errorText=No]]")},
        {IncomingCallEvent(5, 7).toString(), QStringLiteral("IncomingCallEvent[m_roomId=5, m_callerUserId=7]")},
        {CallAcceptedEvent(5, 7, 8).toString(),
         QStringLiteral("CallAcceptedEvent[m_roomId=5, m_callAccepterUserId=7, m_callInitiatorUserId=8]")},
        {StartCallRequest().toString(), QStringLiteral("StartCallRequest[Null]")},
        {StartCallResponse().toString(), QStringLiteral("StartCallResponse[Null]")},
        {CallEndedEvent().toString(), QStringLiteral("CallEndedEvent[Null]")},
    };
    // No trace is needed, since each text starts with its class name, and a failed case does not
    // stop the others.
    for (const auto &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(CallMessagesTest, ErrorResponses)
{
    const auto response = Response::createErrorResponse(EndCallRequest(12, 5, 8, CallEndReason::Ended),
                                                        ResponseError(QStringLiteral("Refused")));
    // Stops the test on null, which the factory returns for the requests at the end of this test,
    // before the pointer is used.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType(NetworkMessageType::EndCallResponse));
    EXPECT_EQ(response->requestId(), 12u);
    EXPECT_EQ(response->error().errorText(), QStringLiteral("Refused"));

    // Refused starts and accepts are told with a server error event instead.
    EXPECT_FALSE(Response::createErrorResponse(StartCallRequest(1, 5, {}), ResponseError(QStringLiteral("x"))));
    EXPECT_FALSE(Response::createErrorResponse(AcceptCallRequest(1, 5, 8), ResponseError(QStringLiteral("x"))));
}

TEST(CallMessagesTest, EnumerationTables)
{
    // The position in the list is the number sent on the wire, so reasons.at(2) must be
    // DialingTimedOut. Reordering the enumeration would change the meaning of messages between
    // peers and fails here.
    const QStringList reasons{QStringLiteral("Unknown"), QStringLiteral("DialingCanceled"),
                              QStringLiteral("DialingTimedOut"), QStringLiteral("IncomingCallDeclined"),
                              QStringLiteral("Ended")};
    for (int value = 0; value < reasons.size(); ++value)
        EXPECT_EQ(CallEndReason::fromInt(value).name(), reasons.at(value));
    EXPECT_EQ(StartCallError::fromInt(2), StartCallError(StartCallError::CalleeBusy));

    LogCapture log;
    // Conversion replaces a number outside the table with entry 0 and logs it, whereas decoding a
    // message refuses the same 7 and 3. Decoders therefore have to check the number before
    // converting it.
    EXPECT_EQ(CallEndReason::fromInt(7), CallEndReason(CallEndReason::Unknown));
    EXPECT_EQ(StartCallError::fromInt(3), StartCallError(StartCallError::NoError));
    // One entry for each of the two conversions. The capture starts after the valid numbers above,
    // so it does not cover them.
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unexpected value:")), 2);
}

} // namespace
