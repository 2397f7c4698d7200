// A page answer is encoded on the thread pool, in the one form its connection takes; an encoding that fails there
// (a bad_alloc on a page of megabytes) answers the request as a storage failure (a page carries no error, so it is
// the server error event with the storage failure's text), and the connection goes on.

#include "data_frame.h"
#include "impl/tcp_socket_worker_thread.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "random_util.h"
#include "server_error_event.h"
#include "shared_outgoing_message.h"
#include "tcp_connection_fixture.h"
#include "test_timing.h"
#include "text_message.h"
#include "text_message_set.h"
#include "user_thumbnails_request.h"
#include "user_thumbnails_response.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <new>

using client_server_protocol::LatestTextMessagesInRoomRequest;
using client_server_protocol::LatestTextMessagesInRoomResponse;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::ResponseError;
using client_server_protocol::ServerErrorEvent;
using client_server_protocol::UserThumbnailsRequest;
using client_server_protocol::UserThumbnailsResponse;

namespace {

// A page whose encoding runs out of memory.
class PageThatCannotBeEncoded : public LatestTextMessagesInRoomResponse
{
public:
    PageThatCannotBeEncoded(quint32 requestId, qint64 roomId)
        : LatestTextMessagesInRoomResponse(requestId, roomId, TextMessageSet(), AttachmentSet())
    {
    }
    ArgList toArgs() const override { throw std::bad_alloc(); }
};

class PoolEncodedAnswerTest : public TcpConnectionFixture
{
protected:
    // Answers a page request with the page makePage gives, and a "ping" with a "pong".
    void answerWith(std::function<NetworkMessage *(quint32 requestId)> makePage)
    {
        m_onMessage = [makePage](const NetworkMessage &message, TcpConnection *connection) {
            if (message.type() == NetworkMessageType::LatestTextMessagesInRoomRequest) {
                connection->sendToClientWithDeletion(
                    makePage(static_cast<const LatestTextMessagesInRoomRequest &>(message).requestId()));
            } else if (message.type() == NetworkMessageType::ServerErrorEvent) {
                connection->sendToClient(ServerErrorEvent(QStringLiteral("pong")));
            }
        };
    }

    static bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, waitCeilingMs(15000));
    }

    // Answers a thumbnails request with an empty thumbnail for each user it names, and a "ping" with a "pong".
    void answerThumbnails()
    {
        m_onMessage = [](const NetworkMessage &message, TcpConnection *connection) {
            if (message.type() == NetworkMessageType::UserThumbnailsRequest) {
                const auto &request = static_cast<const UserThumbnailsRequest &>(message);
                UserThumbnailsResponse::UserThumbnails thumbnails;
                for (const qint64 userId : request.userIds())
                    thumbnails.insert(userId, QByteArray());
                connection->sendToClientWithDeletion(new UserThumbnailsResponse(request.requestId(), thumbnails));
            } else if (message.type() == NetworkMessageType::ServerErrorEvent) {
                connection->sendToClient(ServerErrorEvent(QStringLiteral("pong")));
            }
        };
    }

    static UserThumbnailsRequest thumbnailsRequest(quint32 requestId, qint64 userCount)
    {
        QList<qint64> userIds;
        for (qint64 userId = 1; userId <= userCount; ++userId)
            userIds.append(userId);
        return UserThumbnailsRequest(requestId, FlatSet<qint64>(userIds));
    }

    // Every thread of the global pool taken by a task that waits until the test lets it go (at the latest at its
    // end): what is given to the pool meanwhile waits.
    void holdTheGlobalPool()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        m_heldThreads = pool->maxThreadCount();
        for (int i = 0; i < m_heldThreads; ++i) {
            pool->start([this] {
                m_poolHeld.release();
                m_poolRelease.acquire();
            });
        }
        ASSERT_TRUE(m_poolHeld.tryAcquire(m_heldThreads, waitMsec()));
    }
    void releaseTheGlobalPool() { m_poolRelease.release(std::exchange(m_heldThreads, 0)); }
    void TearDown() override
    {
        // The holding tasks reach the fixture's semaphores until they return: waited for before those go.
        releaseTheGlobalPool();
        QThreadPool::globalInstance()->waitForDone();
        TcpConnectionFixture::TearDown();
    }

    int m_heldThreads = 0;
    QSemaphore m_poolHeld;
    QSemaphore m_poolRelease;
};

} // namespace

TEST_F(PoolEncodedAnswerTest, APageThatCannotBeEncodedIsAnsweredAsAStorageFailureAndTheConnectionGoesOn)
{
    answerWith([](quint32 requestId) { return new PageThatCannotBeEncoded(requestId, 5); });
    FramedTestClient *client = connectClient();
    m_connections.last()->setUserSessionId(QByteArray(16, 's'));
    const auto log = capture(QtCriticalMsg);
    // The ping waits behind the page request until the page's answer is in the output.
    client->send(LatestTextMessagesInRoomRequest(7, 5, 0, 100));
    client->send(ServerErrorEvent(QStringLiteral("ping")));
    ASSERT_TRUE(client->waitForPayloads(2)) << client->payloads().size();

    // A page carries no error: the failure is told as the server tells a storage failure of such a request.
    EXPECT_EQ(client->explanationAt(0), ResponseError::storageFailure().errorText());
    EXPECT_EQ(client->explanationAt(1), QStringLiteral("pong"));
    EXPECT_TRUE(log->contains(QStringLiteral("could not be encoded"))) << log->text().toStdString();
    EXPECT_TRUE(m_connections.last());
}

// A client that does not take compressed arguments has its page encoded in that one form: a second form, made for
// nobody, would cost the pool its time and the output budget its bytes.
TEST_F(PoolEncodedAnswerTest, APageIsEncodedOnlyInTheFormItsConnectionTakes)
{
    // Text that does not compress: both forms are about as large.
    const TextMessage textMessage(1, 2, 5, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                  QString::fromLatin1(RandomUtil::randomBytes(600 * 1024).toBase64()),
                                  TextMessageProperties(), 300, 400);
    const TextMessageSet page(textMessage);
    answerWith([page](quint32 requestId) {
        return new LatestTextMessagesInRoomResponse(requestId, 5, page, AttachmentSet());
    });
    FramedTestClient *client = connectClient();
    m_connections.last()->setUserSessionId(QByteArray(16, 's'));
    const qint64 before = SharedOutgoingMessage::totalEncodedBytes();
    client->send(LatestTextMessagesInRoomRequest(8, 5, 0, 100));
    ASSERT_TRUE(client->waitForPayloads(1));
    const qint64 frameBytes = client->payloads().at(0).size();
    ASSERT_GT(frameBytes, 600 * 1024);
    EXPECT_LT(SharedOutgoingMessage::totalEncodedBytes() - before, frameBytes * 3 / 2);
}

// A short list's answer is encoded on the connection's thread as any small answer: it does not wait for a pool that
// is busy with other users' long work (pictures, pages).
TEST_F(PoolEncodedAnswerTest, AShortListsAnswerDoesNotWaitForABusyPool)
{
    answerThumbnails();
    FramedTestClient *client = connectClient();
    m_connections.last()->setUserSessionId(QByteArray(16, 's'));
    holdTheGlobalPool();
    client->send(thumbnailsRequest(9, 3));
    EXPECT_TRUE(client->waitForPayloads(1));
}

// A list at its cap is answered as a page is: its answer is encoded on the pool, and the connection takes nothing
// behind the request before the answer is weighed against the output's marks, so a client that asks for lists ahead
// and reads nothing has one answer built for it, not one for each request it sends.
TEST_F(PoolEncodedAnswerTest, NothingBehindAListAtItsCapIsTakenBeforeItsAnswerIsEncoded)
{
    answerThumbnails();
    FramedTestClient *client = connectClient();
    m_connections.last()->setUserSessionId(QByteArray(16, 's'));
    holdTheGlobalPool();
    const qint64 listed = SharedOutgoingMessage::ListEncodedOnPoolEntries + 1;
    client->sendRaw(DataFrame(thumbnailsRequest(10, listed).toByteArray(false)).toByteArray()
                    + DataFrame(ServerErrorEvent(QStringLiteral("ping")).toByteArray(false)).toByteArray());
    ASSERT_TRUE(waitForReceived(1));
    // The answer goes to the worker, which hears that the request was handled: were the ping taken then, it would be
    // on the main thread once the worker has handled what was posted to it.
    for (int round = 0; round < 3; ++round) {
        tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_received.size(), 1);
    EXPECT_TRUE(client->payloads().isEmpty());

    releaseTheGlobalPool();
    ASSERT_TRUE(client->waitForPayloads(2));
    EXPECT_EQ(client->payloads().size(), 2);
    EXPECT_EQ(client->explanationAt(1), QStringLiteral("pong"));
}

// A newcomer's refusal that names a long message is encoded on the pool, and is not weighed until it is: nothing more
// of a newcomer is read meanwhile, or one that sends and reads nothing would have a refusal of tens of kilobytes built
// and held, uncounted, for every frame it sends while the pool is busy. Once the pool has it, the rest is read and
// refused in order.
TEST_F(PoolEncodedAnswerTest, NothingMoreOfANewcomerIsTakenBeforeItsLongRefusalIsEncoded)
{
    const QString longText(SharedOutgoingMessage::TextEncodedOnPoolChars + 1, QLatin1Char('r'));
    m_onMessage = [longText](const NetworkMessage &message, TcpConnection *connection) {
        if (message.type() == NetworkMessageType::ServerErrorEvent)
            connection->sendToClient(ServerErrorEvent(longText));
    };
    FramedTestClient *client = connectClient();
    holdTheGlobalPool();
    constexpr int kFrames = 20;
    QByteArray frames;
    for (int i = 0; i < kFrames; ++i)
        frames += DataFrame(ServerErrorEvent(QStringLiteral("ping")).toByteArray(false)).toByteArray();
    client->sendRaw(frames);
    ASSERT_TRUE(waitForReceived(1));
    // Were the next frame read once its refusal is held, each round would take one more.
    for (int round = 0; round < 10; ++round) {
        tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_received.size(), 1);
    EXPECT_TRUE(client->payloads().isEmpty());

    releaseTheGlobalPool();
    ASSERT_TRUE(client->waitForPayloads(kFrames)) << client->payloads().size();
    EXPECT_EQ(m_received.size(), kFrames);
    EXPECT_EQ(client->explanationAt(kFrames - 1), longText);
}
