// End to end, against the real program: an ordinary user asks, in one request of 7.2 MB, for the records of 900,000
// attachments that do not exist, a few times over. The refusal reads as the one for the first missing id alone, and
// it costs the server no more than that one's: the ids after the first that is refused, and those past the handlers'
// cap of 10,000, are never looked up, so two other users' pings go on as before.
//
// Then every other request that carries a list of ids, each with as many made-up ids as one frame holds: a request
// that reads is answered for the first 10,000 of them, one that changes something is refused whole, and neither
// costs the server more than its cap, so the others' pings go on as before.
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "add_user_to_public_rooms_request.h"
#include "attachments_request.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "presence_statuses_request.h"
#include "response.h"
#include "rooms_by_room_ids_request.h"
#include "send_nudge_request.h"
#include "set_issue_assignees_request.h"
#include "set_remote_control_enabled_request.h"
#include "set_user_intercom_summary_request.h"
#include "start_call_request.h"
#include "text_message_bundle_request.h"
#include "user_thumbnails_request.h"
#include "users_by_user_ids_request.h"

#include <functional>
#include <iostream>
#include <memory>

using namespace client_server_protocol;

namespace e2e_hostile_id_lists {
namespace {

// The others' pings on a quick machine while the refusals are made. A ping is a few milliseconds there; a bystander
// whose connection shares the requester's worker thread also waits for the framing and decoding of his 7.2 MB frames
// (up to a second or two of that thread's time in the sanitizer build on a busy machine), as he would behind any
// frame of that size. Look-ups of every id on the main thread held the pings for minutes.
constexpr qint64 kPingP99BoundMsec = 1000;
constexpr int kIdsPerRequest = 900000;
constexpr int kRequests = 5;
// Far above every id the suite's server gives out.
constexpr qint64 kFirstMissingId = 5000000000;

// The refusal of one of the large requests, waited for as long as their framing may take on a loaded machine.
QString refusal(E2eClient &client, const Request &request)
{
    return client.refusalOf(request, 120000);
}

class E2eHostileIdListsTest : public E2eTeamFixture
{ };

TEST_F(E2eHostileIdListsTest, ARefusalOfAMillionMissingIdsCostsNoMoreThanItsFirst)
{
    QList<qint64> ids;
    ids.reserve(kIdsPerRequest);
    for (qint64 id = kFirstMissingId; id < kFirstMissingId + kIdsPerRequest; ++id)
        ids.append(id);
    const FlatSet<qint64> missing(ids);
    const QString alone = refusal(*m_bob, AttachmentsRequest(m_bob->nextRequestId(), FlatSet<qint64>{kFirstMissingId}));
    ASSERT_FALSE(alone.isEmpty());
    ASSERT_NE(alone, QStringLiteral("no answer"));

    QStringList refusals;
    const BystanderFigures figures = whileBystandersPing([&] {
        for (int i = 0; i < kRequests; ++i)
            refusals.append(refusal(*m_bob, AttachmentsRequest(m_bob->nextRequestId(), missing)));
    });
    ASSERT_TRUE(figures.pinging);
    figures.print("before the long lists", "during 5 requests for 900,000 missing attachments");

    for (const QString &text : refusals)
        EXPECT_EQ(text, alone);
    EXPECT_TRUE(m_bob->isConnected());
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    EXPECT_TRUE(latencyHeld(figures.aliceBefore, figures.aliceDuring, {kPingP99BoundMsec}));
    EXPECT_TRUE(latencyHeld(figures.adminBefore, figures.adminDuring, {kPingP99BoundMsec}));
}

// ---- Every other list of ids.

// The most ids one request's list is taken with.
constexpr qsizetype kListCap = 10000;
// The largest payload the cases send: below the frame limit of 8 MiB, with room for the frame's own bytes.
constexpr qsizetype kPayloadBytes = 7500000;
constexpr int kListRequests = 3;

// The room the requester is in and the issue he wrote there, which the requests that need one name.
struct Subjects {
    qint64 roomId = -1;
    qint64 issueId = -1;
};

struct ListCase {
    const char *name;
    // The request with these ids in its list (in each of its lists).
    std::function<std::unique_ptr<Request>(quint32 requestId, const FlatSet<qint64> &ids, const Subjects &)> make;
    // Whether it is refused whole, rather than answered for its first ids.
    bool refused;
    // The most ids it is sent with, when fewer than a frame holds.
    qsizetype mostIds = kIdsPerRequest;
};

template <class Message, class... Head>
std::unique_ptr<Request> made(quint32 requestId, Head... head)
{
    return std::make_unique<Message>(requestId, head...);
}

const ListCase kListCases[] = {
    {"UserThumbnails",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &) { return made<UserThumbnailsRequest>(r, ids); },
     false},
    {"UsersByUserIds",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &) { return made<UsersByUserIdsRequest>(r, ids); },
     false},
    {"RoomsByRoomIds",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &) { return made<RoomsByRoomIdsRequest>(r, ids); },
     false},
    {"PresenceStatuses",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &) { return made<PresenceStatusesRequest>(r, ids); },
     false},
    {"TextMessageBundle",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &) {
         QMap<qint64, qint64> fromStart;
         for (const qint64 id : ids)
             fromStart.insert(fromStart.cend(), id, 0);
         return made<TextMessageBundleRequest>(r, fromStart);
     },
     // Ten times the cap: a map of a frame's 468,000 entries is built node by node on the socket worker that reads
     // it, seconds in the sanitizer build, which a bystander on the same worker waits for as for any frame.
     false, 100000},
    {"SetUserIntercomSummary",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &) {
         return made<SetUserIntercomSummaryRequest>(r, ids, ids, ids, ids);
     },
     true},
    {"StartCall",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &s) { return made<StartCallRequest>(r, s.roomId, ids); },
     true},
    {"SendNudge",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &s) { return made<SendNudgeRequest>(r, s.roomId, ids); },
     true},
    {"SetRemoteControlEnabled",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &s) {
         return made<SetRemoteControlEnabledRequest>(r, s.roomId, ids);
     },
     true},
    {"AddUserToPublicRooms",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &) {
         return made<AddUserToPublicRoomsRequest>(r, qint64(1), ids);
     },
     true},
    {"SetIssueAssignees",
     [](quint32 r, const FlatSet<qint64> &ids, const Subjects &s) {
         return made<SetIssueAssigneesRequest>(r, s.issueId, ids);
     },
     true},
};

class E2eHostileIdListTableTest : public E2eTeamFixture, public ::testing::WithParamInterface<ListCase>
{
protected:
    // The most made-up ids the case's request carries within kPayloadBytes.
    static FlatSet<qint64> idsFillingAFrame(const ListCase &listCase, const Subjects &subjects)
    {
        QList<qint64> sample;
        for (qint64 id = kFirstMissingId; id < kFirstMissingId + 1000; ++id)
            sample.append(id);
        const qsizetype sampleBytes = listCase.make(1, FlatSet<qint64>(sample), subjects)->toByteArray(false).size();
        const qsizetype count = std::min<qsizetype>(listCase.mostIds, kPayloadBytes * 1000 / sampleBytes);
        QList<qint64> ids;
        ids.reserve(count);
        for (qint64 id = kFirstMissingId; id < kFirstMissingId + count; ++id)
            ids.append(id);
        return FlatSet<qint64>(ids);
    }
};

TEST_P(E2eHostileIdListTableTest, ALongListCostsNoMoreThanItsCap)
{
    const ListCase &listCase = GetParam();
    Subjects subjects;
    subjects.roomId = createPublicRoom(*m_admin, QStringLiteral("lists %1").arg(QLatin1String(listCase.name)),
                                       {m_bob->userId(), m_alice->userId()});
    ASSERT_GT(subjects.roomId, 0);
    const auto issue = m_bob->call<CreateTextMessageResponse>(
        CreateTextMessageRequest(m_bob->nextRequestId(), subjects.roomId, 0, TextMessageType::Issue,
                                 TextMarkupType::TextPlain, QStringLiteral("an issue"), QByteArray()));
    ASSERT_TRUE(issue && issue->error().errorCode() == 0);
    subjects.issueId = issue->createdTextMessageId();
    const FlatSet<qint64> ids = idsFillingAFrame(listCase, subjects);

    QStringList answers;
    const BystanderFigures figures = whileBystandersPing([&] {
        for (int i = 0; i < kListRequests; ++i)
            answers.append(refusal(*m_bob, *listCase.make(m_bob->nextRequestId(), ids, subjects)));
    });
    ASSERT_TRUE(figures.pinging);
    const std::string during = QStringLiteral("during %1 %2 requests of %3 ids")
                                   .arg(kListRequests)
                                   .arg(QLatin1String(listCase.name))
                                   .arg(ids.size())
                                   .toStdString();
    printFigures(("alice " + during).c_str(), figures.aliceDuring, figures.rssBeforeKib, figures.rssAfterKib);

    const QString tooMany = QStringLiteral("%1 ids in one list; at most %2 are taken").arg(ids.size()).arg(kListCap);
    for (const QString &answer : answers) {
        if (listCase.refused)
            EXPECT_TRUE(answer.contains(tooMany)) << answer.left(300).toStdString();
        else
            EXPECT_EQ(answer, QString()) << answer.left(300).toStdString();
    }
    EXPECT_TRUE(m_bob->isConnected());
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    EXPECT_TRUE(latencyHeld(figures.aliceBefore, figures.aliceDuring, {kPingP99BoundMsec}));
    EXPECT_TRUE(latencyHeld(figures.adminBefore, figures.adminDuring, {kPingP99BoundMsec}));
}

INSTANTIATE_TEST_SUITE_P(EveryList, E2eHostileIdListTableTest, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e_hostile_id_lists
