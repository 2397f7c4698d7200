// End to end: a page of messages keeps its place among what its reader hears. A page of megabytes is cut to its
// frame on the thread pool, a while after its messages were read; a message deleted meanwhile must not be announced
// deleted before a page that still holds it, or a client that applies what it hears in order shows it again.
#include "e2e_fixture.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "delete_text_message_request.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "text_message_deleted_event.h"

using namespace client_server_protocol;

namespace {

class E2ePageOrderTest : public E2eTeamFixture
{
protected:
    // The id of the message alice created in the room; -1 when refused.
    qint64 post(const QString &text)
    {
        const auto response = m_alice->call<CreateTextMessageResponse>(
            CreateTextMessageRequest(m_alice->nextRequestId(), m_room, 0, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, text, QByteArray()));
        return response && response->error().errorCode() == 0 ? response->createdTextMessageId() : -1;
    }

    qint64 m_room = -1;
};

// A room whose 99 latest messages hold 60,000 letters each; alice posts M, bob asks for the latest 100, and alice
// deletes M at once. Every round, bob hears the page before M's deletion, or a page without M.
TEST_F(E2ePageOrderTest, AMessageDeletedWhileItsPageIsBuiltIsNeverAnnouncedDeletedBeforeThatPage)
{
    m_room = createPublicRoom(*m_admin, QStringLiteral("Long reads"), {m_bob->userId(), m_alice->userId()});
    ASSERT_GT(m_room, 0);
    for (int i = 0; i < 99; ++i)
        ASSERT_GT(post(QString(60000, QChar('a' + i % 26))), 0) << i;

    constexpr int kRounds = 20;
    int pagesAfterTheDeletion = 0;
    int pagesWithM = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        m_bob->forgetReceived();
        const qint64 m = post(QStringLiteral("M %1").arg(round));
        ASSERT_GT(m, 0);
        const quint32 pageRequestId = m_bob->nextRequestId();
        m_bob->send(LatestTextMessagesInRoomRequest(pageRequestId, m_room, 0, 100));
        m_alice->send(DeleteTextMessageRequest(m_alice->nextRequestId(), m));

        qsizetype pageAt = -1;
        qsizetype deletionAt = -1;
        ASSERT_TRUE(E2eClient::waitFor([&] {
            const auto &messages = m_bob->messages();
            for (qsizetype i = 0; i < messages.size(); ++i) {
                if (const auto page = std::dynamic_pointer_cast<LatestTextMessagesInRoomResponse>(messages.at(i));
                    page && page->requestId() == pageRequestId)
                    pageAt = i;
                if (const auto deleted = std::dynamic_pointer_cast<TextMessageDeletedEvent>(messages.at(i));
                    deleted && deleted->textMessageId() == m)
                    deletionAt = i;
            }
            return pageAt >= 0 && deletionAt >= 0;
        })) << m_bob->describeReceived();
        const auto page = std::dynamic_pointer_cast<LatestTextMessagesInRoomResponse>(m_bob->messages().at(pageAt));
        ASSERT_EQ(page->error().errorCode(), 0) << page->error().errorText().toStdString();
        bool holdsM = false;
        for (const TextMessage &textMessage : page->textMessages())
            holdsM = holdsM || textMessage.textMessageId() == m;
        pagesWithM += holdsM ? 1 : 0;
        if (holdsM && deletionAt < pageAt)
            ++pagesAfterTheDeletion;
    }
    RecordProperty("pagesHoldingM", pagesWithM);
    // Before, every round whose page held M heard the deletion first.
    EXPECT_EQ(pagesAfterTheDeletion, 0) << "of " << kRounds << " rounds; pages holding M: " << pagesWithM;
}

} // namespace
