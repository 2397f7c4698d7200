/*
 * Checks the engine facade from a caller's side: which entity engines it hands out, how it passes
 * on their events, what it forwards to the storage cache, and in which order objects go when it is
 * deleted. The facade tests work on the engine and cache that EngineFixture opens, run one
 * operation, then compare the recorded events, the cache or the database with what is expected.
 * Where a result must not come from the cache, they write or read past it. The tests at the end
 * need no fixture: they check message texts and the kind of application.
 */
#include "engine_fixture.h"
#include "engine_text.h"
#include "log_capture.h"

#include "attachment_download_task_engine.h"
#include "attachment_engine.h"
#include "attachment_upload_task_engine.h"
#include "local_data_item_engine.h"
#include "room_picture_engine.h"
#include "server_data_engine_events.h"
#include "server_property_dao.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "user_picture_engine.h"
#include "user_session_snapshot_engine.h"

#include <gtest/gtest.h>

namespace {

class EngineFacadeTest : public EngineFixture
{ };

} // namespace

TEST_F(EngineFacadeTest, HandsOutEachEntityEngineAsItsOwnChild)
{
    struct Case {
        QObject *engine;
        const char *className;
    };
    const Case cases[] = {
        {m_engine->userEngine(), "engine_impl::UserEngineImpl"},
        {m_engine->userPictureEngine(), "engine_impl::UserPictureEngineImpl"},
        {m_engine->roomPictureEngine(), "engine_impl::RoomPictureEngineImpl"},
        {m_engine->attachmentEngine(), "engine_impl::AttachmentEngineImpl"},
        {m_engine->attachmentUploadTaskEngine(), "engine_impl::AttachmentUploadTaskEngineImpl"},
        {m_engine->attachmentDownloadTaskEngine(), "engine_impl::AttachmentDownloadTaskEngineImpl"},
        {m_engine->localDataItemEngine(), "engine_impl::LocalDataItemEngineImpl"},
        {m_engine->serverPropertyEngine(), "engine_impl::ServerPropertyEngineImpl"},
        {m_engine->userSessionSnapshotEngine(), "engine_impl::UserSessionSnapshotEngineImpl"},
    };
    // className() comes from the meta object of the actual object, so it names the implementing
    // class with its namespace although the pointer has the type of the interface.
    EXPECT_STREQ(m_engine->metaObject()->className(), "engine_impl::EngineImpl");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        // Ends the test on a null engine, because the next lines call through the pointer.
        ASSERT_NE(c.engine, nullptr);
        EXPECT_STREQ(c.engine->metaObject()->className(), c.className);
        // Qt deletes children with their parent, so the facade ends the life of these engines and
        // a caller must not delete what it was handed.
        EXPECT_EQ(c.engine->parent(), m_engine);
    }
    // The same engine at every call.
    EXPECT_EQ(m_engine->localDataItemEngine(), m_engine->localDataItemEngine());
}

TEST_F(EngineFacadeTest, RelaysEachEventOnceAfterTheWriteAndBeforeTheOperationReturns)
{
    bool writtenWhenAnnounced = false;
    int calls = 0;
    // Sender and context are the same object, so the handler runs inside the emit and sees the
    // cache as it is at the moment of the announcement. A queued relay would leave calls at 0 when
    // it is checked below.
    QObject::connect(m_engine, &Engine::engineEvent, m_engine, [&](const EngineEvent &event) {
        ++calls;
        // The cast checks nothing itself. It relies on the operation below announcing a
        // LocalDataItemCreatedEngineEvent and nothing else, which the comparison of names at the
        // end of the test pins down.
        const auto &created = static_cast<const LocalDataItemCreatedEngineEvent &>(event);
        writtenWhenAnnounced = !m_cache->localDataItemDao()
                                    ->selectLocalDataItemByLocalDataItemId(created.localDataItem().localDataItemId())
                                    .isNull();
    });

    // Two ids fit into one item, which takes up to a hundred, so exactly one event is due.
    m_engine->localDataItemEngine()->createTextMessagesReadTimestampsLocalDataItems({5, 6}, 7000);

    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(writtenWhenAnnounced);
    EXPECT_EQ(events().names(), QStringList{QStringLiteral("LocalDataItemCreatedEngineEvent")});
}

TEST_F(EngineFacadeTest, ForwardsTheDatabasePathAndTheClearingOfTheCache)
{
    EXPECT_EQ(m_engine->databaseFilePathName(), databasePath());

    // The first argument is what isWebApiEnabled() answers. It is false here and true in the row
    // written below, which tells the held value from the stored one.
    m_engine->serverPropertyEngine()->setWebClientOptions(WebClientOptions(false, true));
    ASSERT_FALSE(m_engine->serverPropertyEngine()->webClientOptions().isWebApiEnabled()); // now held by the cache
    // Behind the cache's back: the cache keeps answering what it holds until it is cleared.
    raw()->serverPropertyDao()->insertOrReplaceServerProperty(
        ServerProperty::fromWebClientOptions(WebClientOptions(true, false)));
    // Still false although the row now says true. Without this step the true read after the
    // clearing would not show that the clearing caused it.
    ASSERT_FALSE(m_engine->serverPropertyEngine()->webClientOptions().isWebApiEnabled());
    events().clear();

    LogCapture log;
    m_engine->clearStorageCache();

    EXPECT_TRUE(m_engine->serverPropertyEngine()->webClientOptions().isWebApiEnabled());
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST_F(EngineFacadeTest, DeletingTheEngineSavesAndClosesTheCacheBeforeTheEntityEnginesGo)
{
    QStringList destroyed;
    // destroyed is emitted from the QObject destructor, when the derived part of the object is
    // already gone, so the handler uses a copy of the name and never the object.
    auto track = [&](QObject *object, const QString &name) {
        QObject::connect(object, &QObject::destroyed, [&destroyed, name] { destroyed.append(name); });
    };
    track(m_cache, QStringLiteral("cache"));
    track(m_engine->attachmentUploadTaskEngine(), QStringLiteral("upload"));
    track(m_engine->attachmentDownloadTaskEngine(), QStringLiteral("download"));
    track(m_engine->localDataItemEngine(), QStringLiteral("local data"));
    track(m_engine->serverPropertyEngine(), QStringLiteral("server property"));
    track(m_engine->userSessionSnapshotEngine(), QStringLiteral("snapshot"));

    // Closing within the test body keeps the list alive while the handlers append to it, and lets
    // the database be queried after the engine is gone.
    close();

    EXPECT_EQ(
        destroyed,
        (QStringList{QStringLiteral("cache"), QStringLiteral("upload"), QStringLiteral("download"),
                     QStringLiteral("local data"), QStringLiteral("server property"), QStringLiteral("snapshot")}));
    // The cache's snapshot, written while it was deleted.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 2")), 1);
}

TEST(EngineTextTest, JoinsPrefixIdAndPeriodWithoutBlanks)
{
    // Column 0 is the text produced, column 1 the text expected. A negative id and the largest
    // qint64 show that numbers appear with their sign, in full and without digit grouping.
    const QString cases[][2] = {
        {EngineText::attachmentNotFound(12), QStringLiteral("Attachment not found by attachmentId=12.")},
        {EngineText::roomNotFound(-3), QStringLiteral("Room not found by roomId=-3.")},
        {EngineText::textMessageAlreadyExists(9), QStringLiteral("TextMessage already exists with textMessageId=9.")},
        {EngineText::textMessageNotFound(9), QStringLiteral("TextMessage not found by textMessageId=9.")},
        {EngineText::topLevelTextMessageExpected(9),
         QStringLiteral("Top level TextMessage expected by textMessageId=9.")},
        {EngineText::userNotFound(9223372036854775807LL),
         QStringLiteral("User not found by userId=9223372036854775807.")},
        {EngineText::userToRoomRelationNotFound(4, 5),
         QStringLiteral("UserToRoomRelation not found by userId=4 and roomId=5.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c[0], c[1]);
}

TEST(EngineTextTest, ACoreApplicationIsNoGuiApplication)
{
    EXPECT_FALSE(isGuiApplication());
}
