// A page of messages is answered from what was read when its request was handled, and keeps that place in its
// connection's output: the events of changes committed while the page is cut on the thread pool reach the client
// after it (a change that takes the requester's right to read the room has the page refused, in its place), and a
// page read in a turn that rolls back is answered as a storage failure.
#include "text_message_handler_fixture.h"

#include "commit_gate.h"
#include "data_sync_required_event_sender.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "room_engine.h"
#include "server_error_event.h"
#include "test_timing.h"
#include "text_messages_in_room_request.h"
#include "text_messages_in_room_response.h"
#include "user_to_room_relation_engine.h"

#include <QSemaphore>
#include <QThreadPool>

#include <functional>

using namespace client_server_protocol;

namespace {

// Holds every thread of the global pool until it is released (or goes): work started meanwhile waits its turn.
class PoolLatch
{
public:
    PoolLatch()
        : m_count(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_open.acquire();
            });
        }
        m_isHolding = m_started.tryAcquire(m_count, waitCeilingMs(15000));
    }
    ~PoolLatch() { release(); }
    bool isHolding() const { return m_isHolding; }
    void release()
    {
        if (m_count == 0)
            return;
        m_open.release(m_count);
        m_count = 0;
        QThreadPool::globalInstance()->waitForDone(waitCeilingMs(15000));
    }

private:
    int m_count;
    bool m_isHolding = false;
    QSemaphore m_started;
    QSemaphore m_open;
};

class PageAnswerPlaceTest : public TextMessageHandlerFixture
{
protected:
    // Starts the handler of ann's request as the processor starts it for her connection.
    void startForClient(const LoggedInClient &client, const Request &request)
    {
        RequestHandler *handler = network_message_processor_impl::createRequestHandler(
            request, client.userId, client.session->userSessionId(), server(), client.connection->id());
        ASSERT_NE(handler, nullptr);
        QObject::connect(handler, &RequestHandler::responseCreated, client.connection.data(),
                         &TcpConnection::sendToClientWithDeletion);
        handler->start();
    }

    // The types of what the client received, for failure messages.
    static std::string typesReceived(const Client &client)
    {
        QStringList types;
        for (const auto &message : received(client))
            types.append(message->type().name());
        return types.join(QStringLiteral(", ")).toStdString();
    }

    // What the client received, without what any session's client is told at its start (its presence and session
    // info, which come when they come).
    static QList<std::shared_ptr<NetworkMessage>> answersAndChanges(const Client &client)
    {
        QList<std::shared_ptr<NetworkMessage>> found;
        for (const auto &message : received(client)) {
            if (message->type() != NetworkMessageType::PresenceStatusChangedEvent
                && message->type() != NetworkMessageType::UserSessionInfoChangedEvent)
                found.append(message);
        }
        return found;
    }

    // Lets the turn's writes commit.
    void commitTheTurn()
    {
        waitFor([] { return !CommitGate::isHolding(); });
        ASSERT_FALSE(CommitGate::isHolding());
    }
};

TEST_F(PageAnswerPlaceTest, APageReachesTheClientBeforeTheEventsOfChangesCommittedWhileItWaited)
{
    struct Case {
        const char *name;
        std::function<void(qint64 room, qint64 textMessageId)> change;
        // The change takes the requester's right to read the room: the page, judged again before it is sent, is
        // refused, and the refusal takes its place.
        bool endsTheRight = false;
    };
    const Case cases[] = {
        {"the message edited",
         [this](qint64, qint64 id) {
             TextMessage edited = stored(id);
             edited.setText(QStringLiteral("edited"));
             EXPECT_FALSE(messages()->updateTextMessage(edited).isRefused());
         }},
        {"the message deleted", [this](qint64, qint64 id) { messages()->deleteTextMessageByTextMessageId(id); }},
        {"the room deleted",
         [this](qint64 room, qint64) { EXPECT_FALSE(engine()->roomEngine()->deleteRoomByRoomId(room).isRefused()); },
         true},
        {"the requester removed",
         [this](qint64 room, qint64) {
             EXPECT_FALSE(engine()
                              ->userToRoomRelationEngine()
                              ->deleteUserToRoomRelationByUserIdAndRoomId(m_ann, room)
                              .isRefused());
         },
         true},
    };
    quint32 requestId = 0;
    for (const Case &c : cases) {
        for (const bool inRoom : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(inRoom ? "a page of the room" : "the latest messages");
            const qint64 room = insertRoom(QStringLiteral("r%1").arg(++requestId)).roomId();
            addMember(m_ann, room);
            addMember(m_bob, room);
            const qint64 id = insertTextMessage(m_bob, room, 0, 1000, QStringLiteral("M")).textMessageId();
            commitTheTurn();
            const LoggedInClient ann = loggedInClient(m_ann);
            ASSERT_TRUE(ann.connection);

            PoolLatch latch;
            ASSERT_TRUE(latch.isHolding());
            if (inRoom) {
                startForClient(ann,
                               TextMessagesInRoomRequest(++requestId, room, 0, std::numeric_limits<qint64>::max(), 100,
                                                         TextMessagesInRoomRequest::Previous));
            } else {
                startForClient(ann, LatestTextMessagesInRoomRequest(++requestId, room, 0, 100));
            }
            // Committed while the page waits for the pool, and its events sent (a change of memberships is told a
            // moment later, once the changes pause).
            c.change(room, id);
            commitTheTurn();
            ASSERT_TRUE(waitFor([this] {
                return !server()->engineEventHandler()->dataSyncRequiredEventSender()->hasPendingUserIds();
            }));
            latch.release();

            // The page first, as it was when read (M in it, unchanged), then what the change told the client.
            ASSERT_TRUE(waitFor([&] { return answersAndChanges(ann).size() >= 2; })) << typesReceived(ann);
            const auto first = answersAndChanges(ann).first();
            if (c.endsTheRight) {
                const auto refusal = std::dynamic_pointer_cast<ServerErrorEvent>(first);
                ASSERT_TRUE(refusal) << "the refusal came after " << typesReceived(ann);
                EXPECT_TRUE(refusal->explanation().startsWith(QStringLiteral("Permission denied")))
                    << refusal->explanation().toStdString();
                continue;
            }
            std::shared_ptr<const TextMessageSet> pageMessages;
            if (const auto latest = std::dynamic_pointer_cast<LatestTextMessagesInRoomResponse>(first))
                pageMessages = std::make_shared<TextMessageSet>(latest->textMessages());
            if (const auto page = std::dynamic_pointer_cast<TextMessagesInRoomResponse>(first))
                pageMessages = std::make_shared<TextMessageSet>(page->textMessages());
            if (!pageMessages) {
                ADD_FAILURE() << "the page came after " << typesReceived(ann);
                continue;
            }
            ASSERT_EQ(pageMessages->textMessages().size(), 1);
            EXPECT_EQ(pageMessages->textMessages().first().text(), QStringLiteral("M"));
        }
    }
}

// A page whose rows were read in a turn that then rolls back may hold what was never stored: it is not sent, and
// the request is answered as a storage failure, in its place.
TEST_F(PageAnswerPlaceTest, APageReadInATurnThatRollsBackIsAnsweredAsAStorageFailure)
{
    for (const bool inRoom : {false, true}) {
        SCOPED_TRACE(inRoom ? "a page of the room" : "the latest messages");
        commitTheTurn();
        const LoggedInClient ann = loggedInClient(m_ann);
        ASSERT_TRUE(ann.connection);
        PoolLatch latch;
        ASSERT_TRUE(latch.isHolding());
        // A message written in this turn, which the page reads, and the turn rolled back after the read.
        insertTextMessage(m_bob, m_room, 0, 1000, QStringLiteral("never stored"));
        ASSERT_TRUE(CommitGate::isHolding());
        const quint32 requestId = inRoom ? 2 : 1;
        if (inRoom) {
            startForClient(ann,
                           TextMessagesInRoomRequest(requestId, m_room, 0, std::numeric_limits<qint64>::max(), 100,
                                                     TextMessagesInRoomRequest::Previous));
        } else {
            startForClient(ann, LatestTextMessagesInRoomRequest(requestId, m_room, 0, 100));
        }
        CommitGate::rollBack();
        latch.release();

        // A page carries no error: the failure is told as the server tells a storage failure of such a request.
        ASSERT_TRUE(waitFor([&] { return !answersAndChanges(ann).isEmpty(); }));
        const auto answer = std::dynamic_pointer_cast<ServerErrorEvent>(answersAndChanges(ann).first());
        ASSERT_NE(answer, nullptr) << typesReceived(ann);
        EXPECT_EQ(answer->explanation(), ResponseError::storageFailure().errorText());
        EXPECT_TRUE(messages()->textMessagesByRoomIdAfterTextMessageId(m_room, 0, 100).textMessages().isEmpty());
    }
}

} // namespace
