#include "rolled_back_hand_overs.h"
#include "webapi_fixture.h"

#include "request_context/tesmar_http_server.h"
#include "routes/web_api_dispatcher.h"

#include "attachment.h"
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "commit_gate.h"
#include "engine.h"
#include "http_request_context.h"
#include "request_turns.h"
#include "response_error.h"
#include "room_engine.h"
#include "time_range.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <functional>

namespace {

// Another client's write shares the turn in which a web GET is read: the write comes first in the turn, the GET is
// dispatched and read behind it, and the turn is then committed or rolled back. A page is built on the thread pools
// and posted on later turns, after the turn of its read has been settled.
class WebApiRolledBackReadsTest : public WebApiTeamFixture
{
protected:
    void SetUp() override
    {
        WebApiTeamFixture::SetUp();
        QObject::disconnect(m_httpServer, &HttpServer::httpRequest, m_dispatcher, &WebApiDispatcher::dispatch);
        QObject::connect(m_httpServer, &HttpServer::httpRequest, m_dispatcher, [this](HttpRequestContext *context) {
            if (m_writeInTurn)
                m_writeInTurn();
            m_dispatcher->dispatch(context);
            // The request waits for its user's turn of the main thread; here that turn is taken behind the write,
            // within the same turn, as the line does when both come in one slice.
            QCoreApplication::sendPostedEvents(RequestTurns::instance(), QEvent::MetaCall);
            if (m_rollBackTurn)
                CommitGate::rollBack();
        });
        // A file stored before: its answer is given in the turn of its read.
        AttachmentEngine *attachments = engine()->attachmentEngine();
        const Attachment attachment =
            attachments->createAttachment(insertTextMessage(m_bob, m_room).textMessageId(), kFileName, kFile.size());
        m_attachment = attachment.attachmentId();
        ASSERT_TRUE(server()->attachmentFileStorage()->writeAttachmentFile(m_attachment, kFile));
        attachments->updateAttachmentState(m_attachment, AttachmentState::ReadyForDownloadFromServerToClient);
        processEvents();
    }

    static QStringList texts(const Reply &reply)
    {
        QStringList texts;
        for (const QJsonValue &message : reply.json.value(QStringLiteral("messages")).toArray())
            texts.append(message.toObject().value(QStringLiteral("text")).toString());
        return texts;
    }

    static inline const QString kFileName = QStringLiteral("report.txt");
    static inline const QByteArray kFile = QByteArrayLiteral("the figures of the report\n");

    qint64 m_attachment = 0;
    std::function<void()> m_writeInTurn;
    bool m_rollBackTurn = false;
};

TEST_F(WebApiRolledBackReadsTest, AGetReadInATurnThatRollsBackIsAnsweredAsAFailureAndNeverCarriesTheTurnsRows)
{
    struct Case {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        // Answered in its own turn, held until that turn settles.
        {"room permissions", QStringLiteral("/api/v1/room-permissions/%1").arg(m_room)},
        {"file of an attachment", QStringLiteral("/api/v1/attachments/%1/%2").arg(m_attachment).arg(kFileName)},
        // Read in its turn, counted and built on the pools, posted turns later.
        {"page of messages", QStringLiteral("/api/v1/rooms/%1/messages").arg(m_room)},
    };
    int round = 0;
    for (const Case &c : cases) {
        for (const bool rollBack : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rollBack ? ", rolled back" : ", committed"));
            const QString ghost = QStringLiteral("written in the turn %1").arg(++round);
            bool written = false;
            m_writeInTurn = [&] {
                ASSERT_FALSE(CommitGate::isHolding());
                insertTextMessage(m_bob, m_room, 0, 5000 + round, ghost);
                ASSERT_TRUE(CommitGate::isHolding());
                written = true;
            };
            m_rollBackTurn = rollBack;
            const Reply reply = get(c.path, m_annSession);
            m_writeInTurn = nullptr;
            ASSERT_TRUE(written);
            if (!rollBack) {
                EXPECT_EQ(reply.status, 200);
                if (c.path.endsWith(QLatin1String("messages"))) {
                    EXPECT_TRUE(texts(reply).contains(ghost)) << reply.body.constData();
                }
                if (c.path.endsWith(kFileName)) {
                    EXPECT_EQ(reply.body, kFile);
                }
                continue;
            }
            EXPECT_EQ(reply.status, 503) << reply.body.constData();
            // Nothing of the file's answer is left on the failure: a browser would save it as the file.
            EXPECT_EQ(reply.header("Content-Type"), "application/json");
            EXPECT_TRUE(reply.header("Content-Disposition").isEmpty());
            EXPECT_TRUE(reply.header("Cache-Control").isEmpty());
            EXPECT_EQ(reply.json.value(QStringLiteral("errorText")).toString().toStdString(),
                      client_server_protocol::ResponseError::storageFailure().errorText().toStdString());
            EXPECT_FALSE(reply.body.contains(ghost.toUtf8())) << reply.body.constData();
        }
    }
    // The message that was rolled back never existed; the committed ones are there.
    m_rollBackTurn = false;
    const QStringList stored = texts(get(QStringLiteral("/api/v1/rooms/%1/messages").arg(m_room), m_annSession));
    EXPECT_TRUE(stored.contains(QStringLiteral("written in the turn 1")));
    EXPECT_FALSE(stored.contains(QStringLiteral("written in the turn 2")));
    EXPECT_TRUE(stored.contains(QStringLiteral("written in the turn 3")));
    EXPECT_FALSE(stored.contains(QStringLiteral("written in the turn 4")));
}

// Another client's write is open, then rolled back, in the turn in which a page read before from committed rows is
// handed over from the pool that built it: the answer stands on the turn of its read, and goes out whole.
TEST_F(WebApiRolledBackReadsTest, APageReadFromCommittedRowsStandsWhenTheTurnItIsHandedOverInRollsBack)
{
    const QString ghost = QStringLiteral("written in the turn of the hand-over");
    Reply reply;
    {
        // The page's rows are counted on one pool and its answer built on another: the second hand-over is the
        // answer's.
        RolledBackHandOvers handOvers([](int handOver) { return handOver == 2; },
                                      [&] { insertTextMessage(m_bob, m_room, 0, 7000, ghost); });
        reply = get(QStringLiteral("/api/v1/rooms/%1/messages").arg(m_room), m_annSession);
        ASSERT_EQ(handOvers.rolledBack, 1);
    }
    EXPECT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_FALSE(texts(reply).isEmpty());
    EXPECT_FALSE(reply.body.contains(ghost.toUtf8())) << reply.body.constData();
}

// Runs a clearing of the room's history in the turn of the chosen hand-over (a pool's result coming back to this
// thread), ahead of it: committed before the hand-over runs, or left open to commit at the end of that turn.
class ClearingAtHandOver : public QObject
{
public:
    ClearingAtHandOver(int handOver, bool commitsFirst, std::function<void()> clear)
        : m_handOver(handOver)
        , m_commitsFirst(commitsFirst)
        , m_clear(std::move(clear))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ClearingAtHandOver() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool hasCleared = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::User || ++m_handOvers != m_handOver)
            return false;
        m_clear();
        hasCleared = true;
        if (m_commitsFirst)
            CommitGate::commitNow();
        return false;
    }

private:
    int m_handOver;
    bool m_commitsFirst;
    std::function<void()> m_clear;
    int m_handOvers = 0;
};

// A clearing of the room committed after a page's rows were read and before its answer is written: the answer shows
// none of the messages the clearing hides, whether it commits before the page goes to be built, while it is built,
// or in the very turn that hands the built page over; the others it shows as they were read.
TEST_F(WebApiRolledBackReadsTest, APageReadBeforeAClearingCommitsShowsNoneOfItsRange)
{
    struct Case {
        const char *name;
        int handOver;
        bool commitsFirst;
    };
    // The page's rows are counted on one pool and its answer built on another: the second hand-over is the answer's.
    const Case cases[] = {
        {"committed before the page is built", 1, true},
        {"committed while the page is built", 2, true},
        {"committed in the turn that hands the page over", 2, false},
    };
    qint64 createdFrom = 100000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        createdFrom += 100000;
        const QStringList cleared = {QStringLiteral("cleared %1 a").arg(createdFrom),
                                     QStringLiteral("cleared %1 b").arg(createdFrom)};
        for (int i = 0; i < cleared.size(); ++i)
            insertTextMessage(m_bob, m_room, 0, createdFrom + i, cleared.at(i));
        const QString kept = QStringLiteral("written after the range %1").arg(createdFrom);
        insertTextMessage(m_bob, m_room, 0, createdFrom + 50, kept);
        processEvents();
        Reply reply;
        {
            ClearingAtHandOver clearing(c.handOver, c.commitsFirst, [&] {
                engine()->roomEngine()->clearChatHistory(m_room, TimeRange(createdFrom, createdFrom + 10));
            });
            reply = get(QStringLiteral("/api/v1/rooms/%1/messages").arg(m_room), m_annSession);
            ASSERT_TRUE(clearing.hasCleared);
        }
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QStringList texts = this->texts(reply);
        EXPECT_TRUE(texts.contains(kept)) << reply.body.constData();
        for (const QString &text : cleared)
            EXPECT_FALSE(texts.contains(text)) << reply.body.constData();
    }
    // The comments under a message of the range go with it.
    createdFrom += 100000;
    const qint64 parent = insertTextMessage(m_bob, m_room, 0, createdFrom).textMessageId();
    const QString comment = QStringLiteral("a comment under a cleared message");
    insertTextMessage(m_ann, m_room, parent, createdFrom + 100, comment);
    processEvents();
    Reply reply;
    {
        ClearingAtHandOver clearing(2, true, [&] {
            engine()->roomEngine()->clearChatHistory(m_room, TimeRange(createdFrom, createdFrom + 10));
        });
        reply = get(QStringLiteral("/api/v1/messages/%1/comments").arg(parent), m_annSession);
        ASSERT_TRUE(clearing.hasCleared);
    }
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_FALSE(reply.body.contains(comment.toUtf8())) << reply.body.constData();
}

// A clearing rolled back in the turn that hands a page over leaves the page as it was read. A page built again because
// a clearing committed while it was built, and a second clearing committed while it is built again: it is built once
// more, and its answer shows the messages of neither range.
TEST_F(WebApiRolledBackReadsTest, APageBuiltAgainForAClearingShowsNoneOfASecondOneCommittedMeanwhile)
{
    const qint64 createdFrom = 900000;
    const QString first = QStringLiteral("cleared first");
    const QString second = QStringLiteral("cleared second");
    const QString kept = QStringLiteral("kept between the ranges");
    insertTextMessage(m_bob, m_room, 0, createdFrom, first);
    insertTextMessage(m_bob, m_room, 0, createdFrom + 50, kept);
    insertTextMessage(m_bob, m_room, 0, createdFrom + 100, second);
    processEvents();
    Reply reply;
    {
        // A clearing rolled back in the turn that hands the page over hides nothing.
        ClearingAtHandOver rolledBack(2, false, [&] {
            engine()->roomEngine()->clearChatHistory(m_room, TimeRange(createdFrom, createdFrom + 110));
            CommitGate::rollBack();
        });
        reply = get(QStringLiteral("/api/v1/rooms/%1/messages").arg(m_room), m_annSession);
        ASSERT_TRUE(rolledBack.hasCleared);
    }
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_TRUE(texts(reply).contains(first)) << reply.body.constData();
    EXPECT_TRUE(texts(reply).contains(second)) << reply.body.constData();
    {
        // The rows' count, the page's first building, its second: the third hand-over comes only if it is built
        // again.
        ClearingAtHandOver clearFirst(2, true, [&] {
            engine()->roomEngine()->clearChatHistory(m_room, TimeRange(createdFrom, createdFrom + 10));
        });
        ClearingAtHandOver clearSecond(3, true, [&] {
            engine()->roomEngine()->clearChatHistory(m_room, TimeRange(createdFrom + 100, createdFrom + 110));
        });
        reply = get(QStringLiteral("/api/v1/rooms/%1/messages").arg(m_room), m_annSession);
        ASSERT_TRUE(clearFirst.hasCleared);
        ASSERT_TRUE(clearSecond.hasCleared);
    }
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QStringList texts = this->texts(reply);
    EXPECT_TRUE(texts.contains(kept)) << reply.body.constData();
    EXPECT_FALSE(texts.contains(first)) << reply.body.constData();
    EXPECT_FALSE(texts.contains(second)) << reply.body.constData();
}

// A login whose turn (the session it makes) rolls back is answered as the storage failure, and sets no cookie: the
// session does not exist, and the browser keeps the one it had.
TEST_F(WebApiRolledBackReadsTest, ALoginWhoseTurnRollsBackSetsNoCookie)
{
    Reply reply;
    {
        RolledBackHandOvers handOvers([](int) { return true; });
        reply = post(QStringLiteral("/api/v1/login"),
                     {{QStringLiteral("userName"), QStringLiteral("ann")}, {QStringLiteral("password"), kPassword}});
        ASSERT_GE(handOvers.rolledBack, 1);
    }
    EXPECT_EQ(reply.status, 503) << reply.body.constData();
    EXPECT_TRUE(reply.header("Set-Cookie").isEmpty()) << reply.header("Set-Cookie").constData();
    // The login itself works on.
    EXPECT_EQ(post(QStringLiteral("/api/v1/login"),
                   {{QStringLiteral("userName"), QStringLiteral("ann")}, {QStringLiteral("password"), kPassword}})
                  .status,
              200);
}

} // namespace
