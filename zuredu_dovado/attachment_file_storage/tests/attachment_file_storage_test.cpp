// The file layout, whole-file operations, downloads and the removal of attachments' files.

#include "attachment_storage_fixture.h"
#include "log_capture.h"

#include "attachment_engine.h"
#include "impl/attachment_file_pool.h"
#include "impl/attachment_file_storage_impl.h"
#include "room_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using client_server_protocol::AttachmentChunkRequest;
using client_server_protocol::AttachmentChunkResponse;

using AttachmentFileStorageTest = AttachmentStorageFixture;

// The expected paths are literals, so a change of hash, byte order or directory split fails here;
// after such a change, files already stored would no longer be found. The 40 hexadecimal digits
// split into 2, 2 and 36.
TEST_F(AttachmentFileStorageTest, FilePathIsTheSha1OfTheLittleEndianIdInTwoLevels)
{
    const struct
    {
        qint64 id;
        const char *path;
    } cases[] = {
        {1, "/3d/a8/9ee273be13437e7ecf760f3fbd4dc0e8d1fe"},
        {2, "/b0/aa/4b549f325cca9c9dfa6ce1bd6072aeaeac71"},
        {1000, "/83/f0/8cc4487ffeae458a778ac940f5be8cdcc088"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(filePath(c.id), m_attachmentsDir + QLatin1String(c.path));
    }
    // Attachment 1000 has no file yet: writing the thumbnail has to create both directory levels
    // by itself.
    ASSERT_TRUE(m_storage->writeAttachmentThumbnail(1000, "png"));
    EXPECT_TRUE(QFileInfo::exists(m_attachmentsDir + "/83/f0/8cc4487ffeae458a778ac940f5be8cdcc088_thumb.png"));
}

TEST_F(AttachmentFileStorageTest, RemovalTakesTheThumbnailAndTheDirectoriesLeftEmpty)
{
    ASSERT_TRUE(m_storage->writeAttachmentFile(1, "content"));
    ASSERT_TRUE(m_storage->writeAttachmentThumbnail(1, "thumb"));
    EXPECT_TRUE(m_storage->removeAttachmentFile(1));
    EXPECT_FALSE(QFileInfo::exists(filePath(1)));
    EXPECT_FALSE(QFileInfo::exists(thumbnailPath(1)));
    // Attachment 1 was the only one stored, so removal climbs past both hash levels and takes the
    // attachments directory too.
    EXPECT_FALSE(QFileInfo::exists(m_attachmentsDir));

    // A later write builds the tree again; another attachment's directories stay.
    ASSERT_TRUE(m_storage->writeAttachmentFile(1, "again"));
    EXPECT_EQ(fileContent(filePath(1)), "again");
    // Ids 1 and 2 share no hash directory (3d/a8 and b0/aa). Removing 1 therefore takes its own
    // branch, while the root stays because b0 is still in it.
    ASSERT_TRUE(m_storage->writeAttachmentFile(2, "other"));
    EXPECT_TRUE(m_storage->removeAttachmentFile(1));
    EXPECT_TRUE(QFileInfo::exists(filePath(2)));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(filePath(1)).absolutePath()));

    // Nothing to remove is no failure.
    EXPECT_TRUE(m_storage->removeAttachmentFile(3));
    // A thumbnail without its file goes too.
    ASSERT_TRUE(m_storage->writeAttachmentThumbnail(4, "thumb"));
    EXPECT_TRUE(m_storage->removeAttachmentFile(4));
    EXPECT_FALSE(QFileInfo::exists(thumbnailPath(4)));
}

TEST_F(AttachmentFileStorageTest, DeletedAttachmentsLoseTheirFiles)
{
    AttachmentEngine *attachments = engine()->attachmentEngine();
    // Both attachments hang on the fixture's message. One is deleted by its id, the other only
    // goes along with its room.
    const Attachment single = uploadingAttachment(5);
    const Attachment withRoom = uploadingAttachment(5);
    for (qint64 id : {single.attachmentId(), withRoom.attachmentId()}) {
        ASSERT_TRUE(m_storage->writeAttachmentFile(id, "12345"));
        ASSERT_TRUE(m_storage->writeAttachmentThumbnail(id, "thumb"));
    }

    attachments->deleteAttachmentByAttachmentId(single.attachmentId());
    EXPECT_TRUE(QFileInfo::exists(filePath(single.attachmentId()))) << "not before the deletion is committed";
    // The files go only once the turn ends. Removed any earlier, they would be lost even if the
    // deletion were not committed.
    finishTurn();
    EXPECT_FALSE(QFileInfo::exists(filePath(single.attachmentId())));
    EXPECT_FALSE(QFileInfo::exists(thumbnailPath(single.attachmentId())));
    EXPECT_TRUE(QFileInfo::exists(filePath(withRoom.attachmentId())));

    // Nothing names the second attachment here: the storage has to learn of attachments that go
    // with their room as well.
    EXPECT_FALSE(engine()->roomEngine()->deleteRoomByRoomId(m_roomId).isRefused());
    finishTurn();
    EXPECT_FALSE(QFileInfo::exists(filePath(withRoom.attachmentId())));
    EXPECT_FALSE(QFileInfo::exists(thumbnailPath(withRoom.attachmentId())));
}

TEST_F(AttachmentFileStorageTest, ReadChunks)
{
    ASSERT_TRUE(m_storage->writeAttachmentFile(7, "0123456789"));
    // Reading past the end is no error. In a file of 10 bytes, offset 8 with length 4 gives the 2
    // bytes left, and offsets 10 and 20 give empty data with error code 0.
    const struct
    {
        qint64 offset;
        int length;
        QByteArray data;
    } cases[] = {
        {0, 4, "0123"}, {8, 4, "89"}, {10, 4, ""}, {20, 4, ""}, {3, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        const AttachmentChunkResponse response =
            m_storage->readAttachmentChunk(AttachmentChunkRequest(9, 7, c.offset, c.length));
        EXPECT_EQ(response.error().errorCode(), 0);
        EXPECT_EQ(response.requestId(), 9u);
        EXPECT_EQ(response.attachmentId(), 7);
        EXPECT_EQ(response.offset(), c.offset);
        EXPECT_EQ(response.data(), c.data);
    }

    // The capture starts after the good reads, so the count below covers just these three
    // requests: an attachment without a file, a negative offset and a negative length. Each has to
    // log one critical message.
    LogCapture log;
    for (const AttachmentChunkRequest &request : {AttachmentChunkRequest(9, 8, 0, 4), AttachmentChunkRequest(9, 7, -1, 4),
                                                  AttachmentChunkRequest(9, 7, 0, -4)}) {
        const AttachmentChunkResponse response = m_storage->readAttachmentChunk(request);
        EXPECT_EQ(response.error().errorCode(), 1);
        EXPECT_EQ(response.error().errorText(), "Cannot read attachment chunk");
        EXPECT_TRUE(response.data().isEmpty());
    }
    EXPECT_EQ(log.criticalCount(), 3);
}

TEST_F(AttachmentFileStorageTest, WholeFilesAndThumbnails)
{
    // A write replaces the file, also one a download holds open.
    ASSERT_TRUE(m_storage->writeAttachmentFile(1, "first"));
    EXPECT_EQ(m_storage->readAttachmentChunk(AttachmentChunkRequest(1, 1, 0, 100)).data(), "first");
    // The read above may have left the file open for further chunks. The next read must see the
    // new content, not go on with what that handle had.
    ASSERT_TRUE(m_storage->writeAttachmentFile(1, "second"));
    EXPECT_EQ(m_storage->readAttachmentChunk(AttachmentChunkRequest(1, 1, 0, 100)).data(), "second");

    // A failed read leaves the caller's buffer as it was, which the preset text makes visible.
    QByteArray thumbnail = "unchanged";
    EXPECT_FALSE(m_storage->readAttachmentThumbnail(1, &thumbnail));
    EXPECT_EQ(thumbnail, "unchanged");
    // A directory in the thumbnail's place covers a path that exists but cannot be read as a file.
    // It has to go again before the real thumbnail can be written there.
    ASSERT_TRUE(QDir().mkpath(thumbnailPath(1)));
    EXPECT_FALSE(m_storage->readAttachmentThumbnail(1, &thumbnail));
    ASSERT_TRUE(QDir().rmdir(thumbnailPath(1)));
    ASSERT_TRUE(m_storage->writeAttachmentThumbnail(1, "thumb"));
    EXPECT_TRUE(m_storage->readAttachmentThumbnail(1, &thumbnail));
    EXPECT_EQ(thumbnail, "thumb");
}

TEST_F(AttachmentFileStorageTest, RelativeAttachmentsDirectoryWritesNothing)
{
    // Created without a parent, so the unique_ptr is the only owner.
    std::unique_ptr<AttachmentFileStorage> storage(
        AttachmentFileStorage::create(engine(), QStringLiteral("relative/attachments"), nullptr));
    // The source really exists, so staging can fail only because of the storage's directory, not
    // for want of a file to take.
    QFile source(m_dir.filePath("upload.bin"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.close();
    EXPECT_FALSE(storage->writeAttachmentFile(1, "x"));
    EXPECT_FALSE(storage->writeAttachmentThumbnail(1, "x"));
    std::optional<AttachmentFileStorage::StoreOutcome> staged;
    storage->stageFile(source.fileName(), storage.get(),
                       [&](AttachmentFileStorage::StoreOutcome outcome, const QString &) { staged = outcome; });
    // No event loop runs after stageFile, so this also requires the failure to be reported before
    // that call returns.
    EXPECT_EQ(staged, AttachmentFileStorage::StoreOutcome::Failed);
    // Checked against the working directory, where a relative path would have ended up.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative")));
}

TEST_F(AttachmentFileStorageTest, IdleFilesAreClosed)
{
    attachment_file_storage_impl::AttachmentFilePool *pool = impl()->filePool();
    pool->setIdleCloseIntervalForTest(100);
    // The look at what a previous run left comes first: it would take a file that no attachment names.
    processEvents();
    ASSERT_TRUE(m_storage->writeAttachmentFile(1, "content"));
    // Asking twice for the same id must give the same object; two handles on one file could
    // disagree about its content.
    EXPECT_EQ(pool->attachmentFile(1), pool->attachmentFile(1));
    EXPECT_EQ(m_storage->readAttachmentChunk(AttachmentChunkRequest(1, 1, 0, 3)).data(), "con");
    EXPECT_EQ(pool->fileCount(), 1);
    // The count falls without any call to the pool: the event loop that waitFor runs is enough to
    // close the idle file.
    EXPECT_TRUE(waitFor([&] { return pool->fileCount() == 0; }));
    // The next use opens the file again.
    EXPECT_EQ(m_storage->readAttachmentChunk(AttachmentChunkRequest(1, 1, 3, 4)).data(), "tent");
    EXPECT_EQ(pool->fileCount(), 1);
}
