// The user session messages: listing a user's sessions, ending one, and the session events.
#include "delete_user_session_request.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "user_session_created_event.h"
#include "user_session_deleted_event.h"
#include "user_session_info_changed_event.h"
#include "user_session_info_serializer.h"
#include "user_session_infos_request.h"
#include "user_session_infos_response.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::UserSessionInfoSerializer;

namespace {

// A hash with a zero byte inside: it must print in full, as hexadecimal.
const QByteArray kHash = QByteArray::fromHex("00a1b2c3d4e5f60718293a4b5c6d7e8f");

// An ordinary session with its fields filled in. Each call builds an equal value anew, so tests
// may call it once for the input and again for the expected result.
UserSessionInfo webSession()
{
    return UserSessionInfo(kHash, 1700000000123, 0xC0A80001u, ClientType(ClientType::Web));
}

// The same record at the ends of its fields: a hash of sixteen 0xFF bytes, the smallest signed
// 64-bit number and the largest unsigned 32-bit number. A reader that narrows a field or treats
// the unsigned one as signed would not give this record back.
UserSessionInfo extremeSession()
{
    return UserSessionInfo(QByteArray(16, '\xff'), std::numeric_limits<qint64>::min(), 0xFFFFFFFFu,
                           ClientType(ClientType::iOS));
}

// Gives the bytes that stand as the fourth element of a UserSessionInfosResponse, so a test can
// put together the argument list by hand instead of through the message's own writer.
QByteArray listBytes(const QList<UserSessionInfo> &infos)
{
    return UserSessionInfoSerializer::toByteArray(UserSessionInfoList(infos));
}

// Crosses the request ids with the user ids, lists, hashes and errors, then covers the events,
// which carry no request id.
TEST(UserSessionMessagesTest, RoundTrip)
{
    const ResponseError denied(QStringLiteral("Permission denied."));
    // No session, one session, and three with a null record in the middle. The null one sits
    // between two real ones so that dropping it, or moving it to the end, would change the list.
    const QList<QList<UserSessionInfo>> lists = {
        {}, {webSession()}, {webSession(), UserSessionInfo(), extremeSession()}};
    for (const quint32 requestId : {0u, 1u, kMaxRequestId}) {
        for (const qint64 userId : {qint64(0), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()})
            expectRoundTrip(UserSessionInfosRequest(requestId, userId));
        for (const QList<UserSessionInfo> &list : lists) {
            expectRoundTrip(UserSessionInfosResponse(requestId, ResponseError(), 7, UserSessionInfoList(list)));
            // An error and a list can stand in the same response: the error does not replace the
            // user id or the sessions, so both must come back.
            expectRoundTrip(UserSessionInfosResponse(requestId, denied, -1, UserSessionInfoList(list)));
        }
        for (const QByteArray &hash : {QByteArray(), kHash})
            expectRoundTrip(DeleteUserSessionRequest(requestId, hash));
        for (const ResponseError &error : {ResponseError(), denied})
            expectRoundTrip(DeleteUserSessionResponse(requestId, error));
    }
    // The default-built record is included because an event may carry a null session and still be
    // a real event.
    for (const UserSessionInfo &info : {webSession(), extremeSession(), UserSessionInfo()}) {
        expectRoundTrip(UserSessionCreatedEvent(info));
        expectRoundTrip(UserSessionInfoChangedEvent(info));
    }
    for (const QByteArray &hash : {QByteArray(), kHash})
        expectRoundTrip(UserSessionDeletedEvent(hash));
}

TEST(UserSessionMessagesTest, MalformedListsAreRefused)
{
    // In turn: nothing, no user id, a 32-bit user id, and text as the request id. Integer widths
    // are not converted, so I32{5} is refused where the reader wants 64 bits, although the value
    // would fit.
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, I32{5}), makeArgs("x", I64{5})})
        expectRefused<UserSessionInfosRequest>(args);
    // The lists grow by one element until only the sessions are wrong, being text instead of
    // bytes. The last one has the right types but swaps error and user id, which pins the order:
    // request id, error, user id, sessions.
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}, QByteArray()), makeArgs(I32{1}, QByteArray(), I64{2}),
                                makeArgs(I32{1}, QByteArray(), I64{2}, "x"), makeArgs(I32{1}, I64{2}, QByteArray())})
        expectRefused<UserSessionInfosResponse>(args);
    // The error element has to be there even on success, when it is empty bytes. Text in its place
    // does not count as bytes.
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, "hash")})
        expectRefused<DeleteUserSessionResponse>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I64{1}), makeArgs("x")}) {
        expectRefused<UserSessionCreatedEvent>(args);
        expectRefused<UserSessionInfoChangedEvent>(args);
    }
    // The hash is the event's first element and must be bytes; the same word given as text is
    // refused.
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs("hash")})
        expectRefused<UserSessionDeletedEvent>(args);
}

// The one class of the group whose failure record is the reader's own text, without the list.
TEST(UserSessionMessagesTest, DeleteRequestLogsTheReadersErrorText)
{
    // The index counts from 0, so index 1 is the hash. A missing hash and, below, one of the wrong
    // type give the same text.
    expectRefused<DeleteUserSessionRequest>(makeArgs(I32{1}), QStringLiteral("Cannot read QByteArray by index 1"));
    expectRefused<DeleteUserSessionRequest>(makeArgs(I32{1}, "hash"),
                                            QStringLiteral("Cannot read QByteArray by index 1"));
    // Reading stops at the first element that fails: with an empty list the complaint is about the
    // request id at index 0, and the hash is not mentioned.
    expectRefused<DeleteUserSessionRequest>(makeArgs(), QStringLiteral("Cannot read qint32 by index 0"));
    // Declared here, after the refusals above, so that the check below looks at the log of this
    // one decode.
    LogCapture log;
    EXPECT_TRUE(DeleteUserSessionRequest::fromArgs(makeArgs(I32{1})).isNull());
    EXPECT_FALSE(log.contains(QStringLiteral("Wrong args:"))) << log.text().toStdString();
}

// Session records the serializer cannot read fail the response or the event as a whole.
TEST(UserSessionMessagesTest, UnreadableSessionRecordsAreRefused)
{
    // A well-formed argument list that is no session record: it holds a 64-bit integer. The
    // failure thus comes from the content of the record and not from broken framing.
    const QByteArray unreadableRecord = makeArgs(I64{1}).toByteArray();
    // An integer instead of a record, a record that does not decode, a good empty record followed
    // by an integer, and raw bytes that are no list. The third shows that a readable beginning
    // does not save the rest: no shortened list is handed out.
    for (const QByteArray &list : {makeArgs(I32{5}).toByteArray(), makeArgs(unreadableRecord).toByteArray(),
                                   makeArgs(QByteArray(), I32{5}).toByteArray(), QByteArray("\x1a\xff\xff", 3)})
        expectRefusedBySerializer<UserSessionInfosResponse>(makeArgs(I32{1}, QByteArray(), I64{2}, list));
    // The events carry a single record without a list around it, so the record bytes are the
    // message's only element.
    for (const QByteArray &record : {unreadableRecord, QByteArray("\x1a\xff\xff", 3)}) {
        expectRefusedBySerializer<UserSessionCreatedEvent>(makeArgs(record));
        expectRefusedBySerializer<UserSessionInfoChangedEvent>(makeArgs(record));
    }
}

TEST(UserSessionMessagesTest, EmptyListsRecordsAndHashes)
{
    // Covers the whole test and is checked on its last line: the unusual but valid forms below
    // must decode without a log entry.
    LogCapture log;
    // An empty list travels as an empty ByteArray both ways.
    EXPECT_EQ(UserSessionInfosResponse(3, ResponseError(), 4, UserSessionInfoList()).toArgs().toByteArray(),
              makeArgs(I32{3}, QByteArray(), I64{4}, QByteArray()).toByteArray());
    const auto empty = expectDecoded<UserSessionInfosResponse>(makeArgs(I32{3}, QByteArray(), I64{4}, QByteArray()));
    EXPECT_TRUE(empty.userSessionInfos().userSessionInfos().isEmpty());
    // The user id is kept although the list is empty, so the receiver still knows whose sessions
    // were asked for.
    EXPECT_EQ(empty.userId(), 4);

    // An empty element is a null session in its place; the surplus element is ignored.
    const auto withNull = expectDecoded<UserSessionInfosResponse>(
        makeArgs(I32{-1}, QByteArray(), I64{4}, listBytes({webSession(), UserSessionInfo()}), "extra"));
    // Request ids travel as signed 32-bit elements but are unsigned in the message: -1 has all 32
    // bits set and reads back as 4294967295.
    EXPECT_EQ(withNull.requestId(), kMaxRequestId);
    EXPECT_EQ(withNull.userSessionInfos(), UserSessionInfoList({webSession(), UserSessionInfo()}));

    // An event with empty record bytes holds the null record and is itself not null.
    for (const auto &info : {expectDecoded<UserSessionCreatedEvent>(makeArgs(QByteArray())).userSessionInfo(),
                             expectDecoded<UserSessionInfoChangedEvent>(makeArgs(QByteArray())).userSessionInfo()})
        EXPECT_TRUE(info.isNull());
    // The counterpart with real record bytes, which must give back an equal session.
    EXPECT_EQ(expectDecoded<UserSessionCreatedEvent>(makeArgs(UserSessionInfoSerializer::toByteArray(webSession())))
                  .userSessionInfo(),
              webSession());

    // Any bytes, none included, are a hash.
    const auto deleted = expectDecoded<UserSessionDeletedEvent>(makeArgs(QByteArray(), I32{9}));
    EXPECT_TRUE(deleted.userSessionIdHash().isEmpty());
    EXPECT_EQ(deleted.toString(), QStringLiteral("UserSessionDeletedEvent[m_userSessionIdHash=]"));
    // Empty bytes are accepted, whereas a list that ends before the hash is refused, as
    // DeleteRequestLogsTheReadersErrorText shows. The element must be present, not filled.
    EXPECT_TRUE(expectDecoded<DeleteUserSessionRequest>(makeArgs(I32{2}, QByteArray())).userSessionIdHash().isEmpty());
    EXPECT_EQ(expectDecoded<DeleteUserSessionRequest>(makeArgs(I32{2}, kHash)).userSessionIdHash(), kHash);
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

// Pins the exact text of toString(), so renaming a field or changing the order in the printed form
// fails here.
TEST(UserSessionMessagesTest, DebugTexts)
{
    // The text of a default-built ResponseError, which means success: code 0 and no error text.
    const QString ok = QStringLiteral("m_error=ResponseError[m_errorCode=0, m_errorText=]");
    EXPECT_EQ(UserSessionInfosRequest().toString(), QStringLiteral("UserSessionInfosRequest[Null]"));
    // The request id prints as unsigned and the user id as signed, hence 4294967295 next to -7.
    EXPECT_EQ(UserSessionInfosRequest(kMaxRequestId, -7).toString(),
              QStringLiteral("UserSessionInfosRequest[requestId()=4294967295, m_userId=-7]"));
    // The sessions print by their count only.
    EXPECT_EQ(UserSessionInfosResponse(5, ResponseError(), 7, UserSessionInfoList({webSession(), extremeSession()}))
                  .toString(),
              QStringLiteral("UserSessionInfosResponse[m_requestId=5, ") + ok
                  + QStringLiteral(", m_userId=7, m_userSessionInfos.size()=2]"));
    // A null response of this class still prints its own fields after the word Null. The other
    // null messages in this test print Null alone.
    EXPECT_EQ(UserSessionInfosResponse().toString(),
              QStringLiteral("UserSessionInfosResponse[Null, m_userId=0, m_userSessionInfos.size()=0]"));
    // The hash prints in hexadecimal, zero bytes included, like that of the deleted event.
    EXPECT_EQ(
        DeleteUserSessionRequest(9, kHash).toString(),
        QStringLiteral("DeleteUserSessionRequest[requestId()=9, userSessionIdHash=00a1b2c3d4e5f60718293a4b5c6d7e8f]"));
    EXPECT_EQ(DeleteUserSessionRequest().toString(), QStringLiteral("DeleteUserSessionRequest[Null]"));
    // An error built from a text alone gets the code 1.
    EXPECT_EQ(DeleteUserSessionResponse(9, ResponseError(QStringLiteral("Not yours."))).toString(),
              QStringLiteral("DeleteUserSessionResponse[m_requestId=9, "
                             "m_error=ResponseError[m_errorCode=1, m_errorText=Not yours.]]"));
    EXPECT_EQ(DeleteUserSessionResponse().toString(), QStringLiteral("DeleteUserSessionResponse[Null]"));
    EXPECT_EQ(UserSessionCreatedEvent(webSession()).toString(),
              QStringLiteral("UserSessionCreatedEvent[m_userSessionInfo=") + webSession().toString()
                  + QStringLiteral("]"));
    // A null record inside a real event prints as the nested UserSessionInfo[Null]. The line below
    // is the other case, where the event itself is null.
    EXPECT_EQ(UserSessionInfoChangedEvent(UserSessionInfo()).toString(),
              QStringLiteral("UserSessionInfoChangedEvent[m_userSessionInfo=UserSessionInfo[Null]]"));
    EXPECT_EQ(UserSessionCreatedEvent().toString(), QStringLiteral("UserSessionCreatedEvent[Null]"));
    EXPECT_EQ(UserSessionDeletedEvent(kHash).toString(),
              QStringLiteral("UserSessionDeletedEvent[m_userSessionIdHash=00a1b2c3d4e5f60718293a4b5c6d7e8f]"));
    EXPECT_EQ(UserSessionDeletedEvent().toString(), QStringLiteral("UserSessionDeletedEvent[Null]"));
}

// createErrorResponse() picks the response class from the request and takes over its request id,
// so the caller needs to know neither.
TEST(UserSessionMessagesTest, ErrorResponseOfDeleteRequest)
{
    const ResponseError error(QStringLiteral("Not logged in."));
    const auto response = Response::createErrorResponse(DeleteUserSessionRequest(11, kHash), error);
    // Must stop the test on failure, because the pointer is dereferenced right below.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType(NetworkMessageType::DeleteUserSessionResponse));
    // Comparing the encoded bytes with those of a response built directly checks the request id 11
    // and the error together.
    EXPECT_EQ(response->toArgs().toByteArray(), DeleteUserSessionResponse(11, error).toArgs().toByteArray());
    // Listing sessions has no automatic error response, although UserSessionInfosResponse has an
    // error field. The result is then null, and callers must test for it.
    EXPECT_FALSE(Response::createErrorResponse(UserSessionInfosRequest(11, 1), error));
}

} // namespace
