#include "message_test_support.h"
#include "set_user_intercom_summary_request.h"
#include "user_intercom_summaries_request.h"
#include "user_intercom_summaries_response.h"
#include "user_intercom_summary_changed_event.h"

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

using Ids = QList<qint64>;


UserIntercomSummary summary(qint64 userId, const Ids &hear, const Ids &speak, const Ids &watch, const Ids &stream)
{
    return UserIntercomSummary(userId, FlatSet<qint64>(hear), FlatSet<qint64>(speak), FlatSet<qint64>(watch),
                               FlatSet<qint64>(stream));
}

const UserIntercomSummary kEmpty = summary(0, {}, {}, {}, {});
const UserIntercomSummary kFull = summary(kMaxId, {kMinId, 3, kMaxId}, {3}, {4, 5}, {kMaxId});
const UserIntercomSummary kOther = summary(kMinId, {}, {7}, {}, {1, 2, 3});

TEST(UserIntercomMessagesTest, RoundTrip)
{
    for (const UserIntercomSummary &s : {kEmpty, kFull, kOther})
        expectRoundTrip(UserIntercomSummaryChangedEvent(s));
    expectRoundTrip(UserIntercomSummariesRequest(0));
    expectRoundTrip(UserIntercomSummariesRequest(4294967295u));
    expectRoundTrip(UserIntercomSummariesResponse(4294967295u, {}));
    expectRoundTrip(UserIntercomSummariesResponse(1, {kFull}));
    expectRoundTrip(UserIntercomSummariesResponse(2, {kOther, kEmpty, kFull, kFull}));
    expectRoundTrip(SetUserIntercomSummaryRequest(4294967295u, {}, {}, {}, {}));
    expectRoundTrip(SetUserIntercomSummaryRequest(3, {kMinId, 1}, {kMaxId}, {2, 3, 4}, {0}));
    expectRoundTrip(SetUserIntercomSummaryResponse(4, ResponseError()));
    expectRoundTrip(SetUserIntercomSummaryResponse(4294967295u, ResponseError(QStringLiteral("Not a member."))));
}

TEST(UserIntercomMessagesTest, MalformedListsAreRefused)
{
    const Ids ids{1, 2};
    expectRefused<UserIntercomSummaryChangedEvent>(ArgList());
    expectRefused<UserIntercomSummaryChangedEvent>(makeArgs(I64{1}, ids, ids, ids));
    expectRefused<UserIntercomSummaryChangedEvent>(makeArgs(I32{1}, ids, ids, ids, ids));
    expectRefused<UserIntercomSummaryChangedEvent>(makeArgs(I64{1}, ids, ids, QList<qint16>{1}, ids));
    expectRefused<UserIntercomSummariesRequest>(ArgList());
    expectRefused<UserIntercomSummariesRequest>(makeArgs(I64{1}));
    expectRefused<UserIntercomSummariesResponse>(ArgList());
    expectRefused<UserIntercomSummariesResponse>(makeArgs(I64{1}, I64{1}, ids, ids, ids, ids));
    // One whole group and a lone user id.
    expectRefused<UserIntercomSummariesResponse>(makeArgs(I32{1}, I64{1}, ids, ids, ids, ids, I64{2}));
    // A group that stops one list short, and one with a mistyped list.
    expectRefused<UserIntercomSummariesResponse>(makeArgs(I32{1}, I64{1}, ids, ids, ids));
    expectRefused<UserIntercomSummariesResponse>(
        makeArgs(I32{1}, I64{1}, ids, ids, ids, ids, I64{2}, ids, ids, ids, QByteArray()));
    expectRefused<SetUserIntercomSummaryRequest>(makeArgs(I32{1}, ids, ids, ids));
    expectRefused<SetUserIntercomSummaryRequest>(makeArgs(I32{1}, I64{5}, ids, ids, ids, ids));
    expectRefused<SetUserIntercomSummaryRequest>(makeArgs(I32{1}, ids, ids, QList<qint8>{1}, ids));
    expectRefused<SetUserIntercomSummaryResponse>(makeArgs(I32{1}));
    expectRefused<SetUserIntercomSummaryResponse>(makeArgs(I32{1}, "error"));
}

TEST(UserIntercomMessagesTest, SummaryGroups)
{
    // No summaries: the request id alone, decoded without error.
    const UserIntercomSummariesResponse none = expectDecoded<UserIntercomSummariesResponse>(makeArgs(I32{6}));
    EXPECT_TRUE(none.userIntercomSummaries().isEmpty());
    EXPECT_EQ(none.error(), ResponseError());
    EXPECT_EQ(UserIntercomSummariesResponse(6, {}).toArgs().toByteArray(), makeArgs(I32{6}).toByteArray());

    // Groups keep their order; each set comes out sorted and without repeats, each summary not null.
    const UserIntercomSummariesResponse two = expectDecoded<UserIntercomSummariesResponse>(
        makeArgs(I32{6}, I64{9}, Ids{3, 1, 3}, Ids{}, Ids{}, Ids{8}, I64{2}, Ids{}, Ids{5, 4}, Ids{}, Ids{}));
    EXPECT_EQ(two.userIntercomSummaries(),
              (QList<UserIntercomSummary>{summary(9, {1, 3}, {}, {}, {8}), summary(2, {}, {4, 5}, {}, {})}));
    EXPECT_EQ(two.toArgs().toByteArray(),
              makeArgs(I32{6}, I64{9}, Ids{1, 3}, Ids{}, Ids{}, Ids{8}, I64{2}, Ids{}, Ids{4, 5}, Ids{}, Ids{})
                  .toByteArray());

    // A summary with four empty sets is the user id and four empty lists, and reads back as a summary, not null.
    const ArgList emptySets = makeArgs(I64{5}, Ids{}, Ids{}, Ids{}, Ids{});
    EXPECT_EQ(UserIntercomSummaryChangedEvent(summary(5, {}, {}, {}, {})).toArgs().toByteArray(),
              emptySets.toByteArray());
    const UserIntercomSummary decoded = expectDecoded<UserIntercomSummaryChangedEvent>(emptySets).userIntercomSummary();
    EXPECT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.userId(), 5);
    EXPECT_TRUE(UserIntercomSummaryChangedEvent().userIntercomSummary().isNull());

    // Elements after the last field are ignored.
    EXPECT_EQ(expectDecoded<UserIntercomSummaryChangedEvent>(makeArgs(I64{5}, Ids{}, Ids{}, Ids{}, Ids{}, I64{6}))
                  .toArgs()
                  .toByteArray(),
              emptySets.toByteArray());
}

TEST(UserIntercomMessagesTest, SetRequestSetsAreNormalised)
{
    const SetUserIntercomSummaryRequest request = expectDecoded<SetUserIntercomSummaryRequest>(
        makeArgs(I32{2}, Ids{9, 1}, Ids{12, 5, 12}, Ids{}, Ids{4, 4}, "surplus"));
    EXPECT_EQ(request.listenInRoomIds().values(), (Ids{1, 9}));
    EXPECT_EQ(request.talkToRoomIds().values(), (Ids{5, 12}));
    EXPECT_TRUE(request.watchVideoInRoomIds().values().isEmpty());
    EXPECT_EQ(request.streamVideoToRoomIds().values(), (Ids{4}));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{2}, Ids{1, 9}, Ids{5, 12}, Ids{}, Ids{4}).toByteArray());
}

TEST(UserIntercomMessagesTest, Texts)
{
    const QString fullText =
        QStringLiteral("UserIntercomSummary[m_userId=9223372036854775807, "
                       "m_roomIdsToReceiveAudioFrom.list()={-9223372036854775808,3,9223372036854775807}, "
                       "m_roomIdsToStreamAudioTo.list()={3}, m_roomIdsToReceiveCameraFrom.list()={4,5}, "
                       "m_roomIdsToStreamCameraTo.list()={9223372036854775807}]");
    ASSERT_EQ(kFull.toString(), fullText);

    struct TextCase {
        QString text;
        QString expected;
    };
    const TextCase cases[] = {
        {UserIntercomSummaryChangedEvent(kFull).toString(),
         QStringLiteral("UserIntercomSummaryChangedEvent[m_userIntercomSummary=") + fullText + QLatin1Char(']')},
        {UserIntercomSummaryChangedEvent().toString(), QStringLiteral("UserIntercomSummaryChangedEvent[Null]")},
        {UserIntercomSummariesRequest(4294967295u).toString(),
         QStringLiteral("UserIntercomSummariesRequest[requestId()=4294967295]")},
        {UserIntercomSummariesRequest().toString(), QStringLiteral("UserIntercomSummariesRequest[Null]")},
        {UserIntercomSummariesResponse(5, {kFull, kEmpty}).toString(),
         QStringLiteral("UserIntercomSummariesResponse[m_requestId=5, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=], m_userIntercomSummaries={")
             + fullText
             + QStringLiteral(", UserIntercomSummary[m_userId=0, m_roomIdsToReceiveAudioFrom.list()={}, "
                              "m_roomIdsToStreamAudioTo.list()={}, m_roomIdsToReceiveCameraFrom.list()={}, "
                              "m_roomIdsToStreamCameraTo.list()={}]}]")},
        {UserIntercomSummariesResponse().toString(),
         QStringLiteral("UserIntercomSummariesResponse[Null, m_userIntercomSummaries={}]")},
        {SetUserIntercomSummaryRequest(7, {1, 2}, {}, {3}, {-4}).toString(),
         QStringLiteral("SetUserIntercomSummaryRequest[requestId()=7, m_listenInRoomIds={1,2}, m_talkToRoomIds={}, "
                        "m_watchVideoInRoomIds={3}, m_streamVideoToRoomIds={-4}]")},
        {SetUserIntercomSummaryResponse(8, ResponseError(QStringLiteral("No."))).toString(),
         QStringLiteral("SetUserIntercomSummaryResponse[m_requestId=8, m_error=ResponseError[m_errorCode=1, "
                        "m_errorText=No.]]")},
        {SetUserIntercomSummaryRequest().toString(), QStringLiteral("SetUserIntercomSummaryRequest[Null]")},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text.toStdString(), c.expected.toStdString());
}

TEST(UserIntercomMessagesTest, ErrorFormOfARefusedRequest)
{
    const ResponseError error(QStringLiteral("Refused."));
    const auto response = Response::createErrorResponse(SetUserIntercomSummaryRequest(5, {}, {1}, {}, {}), error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType::SetUserIntercomSummaryResponse);
    EXPECT_EQ(response->requestId(), 5u);
    EXPECT_EQ(response->error(), error);
    EXPECT_FALSE(Response::createErrorResponse(UserIntercomSummariesRequest(6), error));
}

} // namespace
