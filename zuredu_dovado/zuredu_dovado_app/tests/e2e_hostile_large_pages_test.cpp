// End to end, pages of a room whose messages are as long as a message may be, against the real server program: a page
// carries the seven that fit its frame, and reading it reads a few rows more, not the whole limit the client asked
// for. While one member keeps many such pages in flight, other users' pings keep their pace.
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "process_helpers.h"
#include "tsan_annotations.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "data_frame.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "text_messages_request.h"
#include "text_messages_response.h"

#include <algorithm>
#include <iostream>

using namespace client_server_protocol;

namespace {

QByteArray frameOf(const NetworkMessage &message)
{
    return DataFrame(message.toByteArray(false)).toByteArray();
}

class E2eHostileLargePagesTest : public E2eTeamFixture
{
protected:
    void SetUp() override
    {
        // A hundred megabytes of text and pages of seven megabytes, twenty-four at a time: under ThreadSanitizer
        // they outlast the case's waits. There the pages' reading is covered by the request handlers' tests.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile page case runs in the ASan build";
        E2eTeamFixture::SetUp();
    }
};

} // namespace

// A room of 100 messages of 1 MiB of text; bob asks 20 times at once for its latest page with the largest limit and
// 4 times for every message by id. Reading the whole limit's rows took 3.6-4.2 s a page in the release build and
// held the others' pings for 11.9 s; a request by ids read every message named.
TEST_F(E2eHostileLargePagesTest, APageOfLargeMessagesReadsNoFurtherThanItsFrame)
{
    constexpr int kMessages = 100;
    constexpr int kLatestPages = 20;
    constexpr int kByIds = 4;
    // Seven of these fit a page's list of 7,549,747 bytes, the eighth does not.
    constexpr int kPageMessages = 7;
    const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("Long reads"), {m_bob->userId()});
    ASSERT_GT(roomId, 0);
    const QString text(1024 * 1024 - 64, QLatin1Char('t'));
    QList<quint32> posts;
    for (int i = 0; i < kMessages; ++i) {
        posts.append(m_bob->nextRequestId());
        m_bob->send(CreateTextMessageRequest(posts.last(), roomId, 0, TextMessageType::Regular,
                                             TextMarkupType::TextPlain, text, QByteArray()));
    }
    ASSERT_TRUE(E2eClient::waitFor(
        [&] { return m_bob->received<CreateTextMessageResponse>().size() == kMessages || !m_bob->isConnected(); },
        300000));
    QList<qint64> ids;
    for (const auto &created : m_bob->received<CreateTextMessageResponse>()) {
        ASSERT_GT(created->createdTextMessageId(), 0) << created->error().errorText().toStdString();
        ids.append(created->createdTextMessageId());
    }
    ASSERT_EQ(ids.size(), kMessages);
    std::sort(ids.begin(), ids.end());
    m_bob->forgetReceived();

    const qint64 rssBefore = residentKiBOf(server().processId());
    qint64 rssPeak = rssBefore;
    QList<std::shared_ptr<LatestTextMessagesInRoomResponse>> pages;
    QList<std::shared_ptr<TextMessagesResponse>> byIds;
    const BystanderFigures figures = whileBystandersPing([&] {
        QByteArray frames;
        for (int i = 0; i < kLatestPages; ++i)
            frames += frameOf(LatestTextMessagesInRoomRequest(m_bob->nextRequestId(), roomId, 0, 1000));
        for (int i = 0; i < kByIds; ++i)
            frames += frameOf(TextMessagesRequest(m_bob->nextRequestId(), FlatSet<qint64>(ids)));
        m_bob->sendRaw(frames);
        E2eClient::waitFor(
            [&] {
                rssPeak = std::max(rssPeak, residentKiBOf(server().processId()));
                pages = m_bob->received<LatestTextMessagesInRoomResponse>();
                byIds = m_bob->received<TextMessagesResponse>();
                return (pages.size() == kLatestPages && byIds.size() == kByIds) || !m_bob->isConnected();
            },
            300000);
    });
    ASSERT_TRUE(figures.pinging);
    figures.print("before the pages", "during 20 latest pages and 4 by ids of a room of 1 MiB messages");
    std::cout << "[figures] server memory +" << (rssPeak - rssBefore) / 1024 << " MiB at its peak" << std::endl;

    // The pages are the ones a whole reading gave: the newest seven, and the seven lowest ids asked for.
    ASSERT_EQ(pages.size(), kLatestPages);
    for (const auto &page : std::as_const(pages)) {
        ASSERT_EQ(page->textMessages().size(), kPageMessages);
        EXPECT_EQ(page->textMessages().at(0).textMessageId(), ids.at(kMessages - kPageMessages));
        EXPECT_EQ(page->textMessages().at(kPageMessages - 1).textMessageId(), ids.last());
        EXPECT_EQ(page->textMessages().at(0).text(), text);
    }
    ASSERT_EQ(byIds.size(), kByIds);
    for (const auto &answer : std::as_const(byIds)) {
        ASSERT_EQ(answer->textMessages().size(), kPageMessages);
        EXPECT_EQ(answer->textMessages().at(0).textMessageId(), ids.first());
        EXPECT_EQ(answer->textMessages().at(kPageMessages - 1).textMessageId(), ids.at(kPageMessages - 1));
    }
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    EXPECT_TRUE(latencyHeld(figures.aliceBefore, figures.aliceDuring, {100}));
    EXPECT_TRUE(latencyHeld(figures.adminBefore, figures.adminDuring, {100}));
}
