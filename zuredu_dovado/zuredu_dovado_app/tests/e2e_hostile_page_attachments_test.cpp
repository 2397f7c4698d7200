// End to end, a message that carries as many attachments as a message takes, against the real server program: every
// page of its room carries all of them, so their number is bounded (a zero-byte file needs no upload, so without the
// bound one member could hang half a million on a message and make every page of the room a frame nobody may
// receive). While a member asks for the room's pages over and over, another user's pings keep their pace.
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "process_helpers.h"
#include "tsan_annotations.h"

#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"

#include <iostream>

using namespace client_server_protocol;

namespace {

class E2eHostilePageAttachmentsTest : public E2eTeamFixture
{
protected:
    void SetUp() override
    {
        // Five hundred pages of a hundred attachments each: under ThreadSanitizer they outlast the case's waits.
        // There the pages' reads are covered by the request handlers' tests.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile page case runs in the ASan build";
        E2eTeamFixture::SetUp();
    }
};

} // namespace

TEST_F(E2eHostilePageAttachmentsTest, AMessageAtItsAttachmentLimitSlowsNobodyWhileItsPagesAreRead)
{
    const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("Files"), {m_bob->userId()});
    ASSERT_GT(roomId, 0);
    const auto message = m_bob->call<CreateTextMessageResponse>(
        CreateTextMessageRequest(m_bob->nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                 QStringLiteral("many files"), QByteArray()));
    ASSERT_TRUE(message);
    const qint64 textMessageId = message->createdTextMessageId();
    ASSERT_GT(textMessageId, 0);

    // The limit's worth of zero-byte files under the longest names, sent at once; the one after is refused.
    constexpr int kLimit = CreateAttachmentRequest::MaxAttachmentsPerTextMessage;
    const QString longName(250, QLatin1Char('n'));
    QList<quint32> requestIds;
    for (int i = 0; i <= kLimit; ++i) {
        requestIds.append(m_bob->nextRequestId());
        m_bob->send(
            CreateAttachmentRequest(requestIds.last(), roomId, textMessageId, longName + QString::number(1000 + i), 0));
    }
    const auto answerOf = [&](quint32 requestId) {
        return m_bob->received<CreateAttachmentResponse>(
            [requestId](const CreateAttachmentResponse &r) { return r.requestId() == requestId; });
    };
    ASSERT_TRUE(E2eClient::waitFor([&] { return !answerOf(requestIds.last()).isEmpty(); }));
    int created = 0;
    for (const quint32 requestId : std::as_const(requestIds)) {
        const auto answers = answerOf(requestId);
        created += !answers.isEmpty() && !answers.first()->attachment().isNull() ? 1 : 0;
    }
    EXPECT_EQ(created, kLimit);
    EXPECT_TRUE(answerOf(requestIds.last()).first()->attachment().isNull());

    // Another user pings on a thread of its own while bob asks for the room's latest page, 20 at a time.
    PingerThread pinger(port(), QStringLiteral("alice"), password(QStringLiteral("alice")));
    ASSERT_TRUE(pinger.waitUntilPinging());
    const PingFigures before = pinger.takeFigures(100);
    const qint64 rssBefore = residentKiBOf(server().processId());
    constexpr int kRounds = 25;
    constexpr int kPagesAtOnce = 20;
    int fullPages = 0;
    for (int round = 0; round < kRounds; ++round) {
        m_bob->forgetReceived();
        quint32 last = 0;
        for (int i = 0; i < kPagesAtOnce; ++i) {
            last = m_bob->nextRequestId();
            m_bob->send(LatestTextMessagesInRoomRequest(last, roomId, 0, 1000));
        }
        ASSERT_TRUE(E2eClient::waitFor([&] {
            return !m_bob
                        ->received<LatestTextMessagesInRoomResponse>(
                            [last](const LatestTextMessagesInRoomResponse &r) { return r.requestId() == last; })
                        .isEmpty();
        }));
        for (const auto &page : m_bob->received<LatestTextMessagesInRoomResponse>())
            fullPages += page->attachments().size() == kLimit ? 1 : 0;
    }
    bool allPingsAnswered = false;
    const PingFigures pings = pinger.stop(&allPingsAnswered);
    const qint64 rssAfter = residentKiBOf(server().processId());
    printFigures("500 pages of a message with the most attachments a message takes", pings, rssBefore, rssAfter);
    std::cout << "[figures] pages that carried all " << kLimit << " attachments: " << fullPages << std::endl;

    EXPECT_EQ(fullPages, kRounds * kPagesAtOnce);
    EXPECT_TRUE(m_bob->isConnected());
    EXPECT_TRUE(allPingsAnswered);
    // A page of the message is 30 KB; its reading and encoding cost the others' pings no more than a busy machine's
    // own noise.
    EXPECT_TRUE(latencyHeld(before, pings, {200}));
    EXPECT_LT(rssAfter - rssBefore, 64 * 1024);
}
