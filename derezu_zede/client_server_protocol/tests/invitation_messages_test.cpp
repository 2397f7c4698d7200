/*
 * Checks the send, accept and decline invitation requests, their responses and the three matching
 * events as they pass through ArgList. Requests hold a request id, a room id and a user id; events
 * hold just the two ids, and responses a request id and an error. As the classes are so alike in
 * shape, the tests concentrate on what could be mixed up between them: element types, field order,
 * message type and the field names in the debug text.
 */
#include "accept_invite_request.h"
#include "decline_invite_request.h"
#include "invite_accepted_event.h"
#include "invite_declined_event.h"
#include "invite_received_event.h"
#include "message_test_support.h"
#include "send_invite_request.h"

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

TEST(InvitationMessagesTest, RoundTrip)
{
    const ResponseError refused(QStringLiteral("Unhandled."));
    // The pairs cover both ends of the id range, zero and a negative number. Ids are carried as
    // plain 64-bit values and no range is enforced.
    for (const auto &[roomId, userId] :
         {std::pair{kMinId, kMaxId}, std::pair{qint64(0), qint64(0)}, std::pair{qint64(42), qint64(-7)}}) {
        expectRoundTrip(SendInviteRequest(4294967295u, roomId, userId));
        expectRoundTrip(AcceptInviteRequest(0, roomId, userId));
        expectRoundTrip(DeclineInviteRequest(1, roomId, userId));
        expectRoundTrip(InviteReceivedEvent(roomId, userId));
        expectRoundTrip(InviteAcceptedEvent(roomId, userId));
        expectRoundTrip(InviteDeclinedEvent(roomId, userId));
    }
    for (const ResponseError &error : {ResponseError(), refused}) {
        expectRoundTrip(SendInviteResponse(4294967295u, error));
        expectRoundTrip(AcceptInviteResponse(0, error));
        expectRoundTrip(DeclineInviteResponse(2, error));
    }
}

TEST(InvitationMessagesTest, MalformedListsAreRefused)
{
    expectRefused<SendInviteRequest>(ArgList());
    expectRefused<SendInviteRequest>(makeArgs(I32{1}, I64{2}));
    // A 32-bit user id is refused, not widened to 64 bits, although 3 would fit.
    expectRefused<SendInviteRequest>(makeArgs(I32{1}, I64{2}, I32{3}));
    expectRefused<AcceptInviteRequest>(makeArgs(I32{1}, I32{2}, I64{3}));
    // The rule holds in the other direction as well: the request id must be an Int32, and an Int64
    // of 1 is not accepted.
    expectRefused<DeclineInviteRequest>(makeArgs(I64{1}, I64{2}, I64{3}));
    expectRefused<InviteReceivedEvent>(makeArgs(I64{1}));
    expectRefused<InviteAcceptedEvent>(makeArgs(I32{1}, I64{2}));
    expectRefused<InviteDeclinedEvent>(ArgList());
    // The error element is required even on success, where it travels as an empty ByteArray.
    expectRefused<SendInviteResponse>(makeArgs(I32{1}));
    expectRefused<AcceptInviteResponse>(makeArgs(I32{1}, "error"));
    expectRefused<DeclineInviteResponse>(makeArgs(I64{1}, QByteArray()));

    // The failure is the null message of the class's own type.
    LogCapture log;
    const SendInviteRequest request = SendInviteRequest::fromArgs(makeArgs(I32{1}, I64{2}));
    EXPECT_EQ(request.type(), NetworkMessageType::SendInviteRequest);
    // Pins the number behind the enumerator, so renumbering the message types is noticed here.
    EXPECT_EQ(request.type().toInt(), 248);
}

TEST(InvitationMessagesTest, WireForms)
{
    // Events carry no request id.
    EXPECT_EQ(InviteDeclinedEvent(7, 9).toArgs().toByteArray(), makeArgs(I64{7}, I64{9}).toByteArray());
    // Room id and user id are both Int64, so swapping them in writing and reading alike would pass
    // the round trip. The distinct values 7 and 9 reveal such a swap.
    EXPECT_EQ(SendInviteRequest(3, 7, 9).toArgs().toByteArray(), makeArgs(I32{3}, I64{7}, I64{9}).toByteArray());
    EXPECT_EQ(AcceptInviteResponse(3, ResponseError()).toArgs().toByteArray(),
              makeArgs(I32{3}, QByteArray()).toByteArray());

    // Elements after the last field are ignored.
    const AcceptInviteRequest accept = expectDecoded<AcceptInviteRequest>(makeArgs(I32{4}, I64{5}, I64{6}, "x"));
    EXPECT_EQ(accept.roomId(), 5);
    EXPECT_EQ(accept.senderUserId(), 6);
    // The surplus element is not remembered: encoding the decoded request again gives three
    // elements.
    EXPECT_EQ(accept.toArgs().toByteArray(), makeArgs(I32{4}, I64{5}, I64{6}).toByteArray());
}

TEST(InvitationMessagesTest, Texts)
{
    struct TextCase {
        QString text;
        QString expected;
    };
    // The names tell whose id is meant: the sender of an invitation refers to the recipient, while
    // the one who accepts or declines refers to the sender. The error built from a text alone
    // shows the code 1.
    const TextCase cases[] = {
        {SendInviteRequest(4294967295u, 7, 9).toString(),
         QStringLiteral("SendInviteRequest[requestId()=4294967295, m_roomId=7, m_recipientUserId=9]")},
        {AcceptInviteRequest(1, -7, kMaxId).toString(),
         QStringLiteral("AcceptInviteRequest[requestId()=1, m_roomId=-7, m_senderUserId=9223372036854775807]")},
        {DeclineInviteRequest().toString(), QStringLiteral("DeclineInviteRequest[Null]")},
        {InviteReceivedEvent(7, 9).toString(), QStringLiteral("InviteReceivedEvent[m_roomId=7, m_senderUserId=9]")},
        {InviteAcceptedEvent(7, 9).toString(), QStringLiteral("InviteAcceptedEvent[m_roomId=7, m_recipientUserId=9]")},
        {InviteDeclinedEvent().toString(), QStringLiteral("InviteDeclinedEvent[Null]")},
        {DeclineInviteResponse(2, ResponseError(QStringLiteral("No."))).toString(),
         QStringLiteral("DeclineInviteResponse[m_requestId=2, m_error=ResponseError[m_errorCode=1, m_errorText=No.]]")},
        {SendInviteResponse().toString(), QStringLiteral("SendInviteResponse[Null]")},
    };
    // Compared as std::string so that GoogleTest prints a mismatch as readable text.
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text.toStdString(), c.expected.toStdString());
}

TEST(InvitationMessagesTest, ErrorFormsOfTheRequests)
{
    const ResponseError error(QStringLiteral("Unhandled case: 251"));
    struct Case {
        QSharedPointer<Response> response;
        NetworkMessageType::Value type;
    };
    // The three requests have equal field values, so only their message type can lead to the
    // different response classes.
    const Case cases[] = {
        {Response::createErrorResponse(SendInviteRequest(9, 1, 2), error), NetworkMessageType::SendInviteResponse},
        {Response::createErrorResponse(AcceptInviteRequest(9, 1, 2), error), NetworkMessageType::AcceptInviteResponse},
        {Response::createErrorResponse(DeclineInviteRequest(9, 1, 2), error),
         NetworkMessageType::DeclineInviteResponse},
    };
    for (const Case &c : cases) {
        // Stops the test before a null pointer is dereferenced in the lines below.
        ASSERT_TRUE(c.response);
        EXPECT_EQ(c.response->type(), c.type);
        EXPECT_EQ(c.response->requestId(), 9u);
        EXPECT_EQ(c.response->error(), error);
    }
}

} // namespace
