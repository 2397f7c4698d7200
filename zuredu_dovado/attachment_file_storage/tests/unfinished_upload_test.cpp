// Uploads that do not finish: the partial files of one user's unfinished uploads are bounded together, and an upload
// without progress for a day loses its partial file and is marked failed, also one that a previous run left.

#include "attachment_storage_fixture.h"
#include "log_capture.h"
#include "test_timing.h"

#include "attachment_engine.h"
#include "impl/attachment_file_storage_impl.h"
#include "impl/unfinished_upload_tracker.h"
#include "text_message_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kDayMsec = 24LL * 60 * 60 * 1000;

class UnfinishedUploadTest : public AttachmentStorageFixture
{
protected:
    void SetUp() override
    {
        AttachmentStorageFixture::SetUp();
        m_now = QDateTime::currentMSecsSinceEpoch();
        useFakeClock();
        m_otherMessageId = messageOfAnotherUser();
    }

    // The storage's uploads see time as the test moves it.
    void useFakeClock()
    {
        impl()->uploads()->setClock([this] { return m_now; });
    }

    // A message of a second user in the fixture's room.
    qint64 messageOfAnotherUser()
    {
        const User other = insertUser(QStringLiteral("other"));
        addMember(other.userId(), m_roomId);
        return insertTextMessage(other.userId(), m_roomId).textMessageId();
    }

    void setLimit(qint64 maxBytesPerUser)
    {
        AttachmentFileStorage::UploadLimits limits = m_storage->uploadLimits();
        limits.maxUnfinishedUploadBytesPerUser = maxBytesPerUser;
        m_storage->setUploadLimits(limits);
    }

    Attachment withState(const Attachment &attachment, AttachmentState::Value state, qint64 lastModifiedUtcMillis)
    {
        const Attachment changed(attachment.attachmentId(), attachment.textMessageId(), attachment.roomId(), state,
                                 attachment.fileName(), attachment.fileSize(), attachment.fileChecksum(),
                                 attachment.properties(), attachment.createdUtcMillis(), lastModifiedUtcMillis);
        engine()->attachmentEngine()->updateAttachment(changed);
        return changed;
    }

    bool fileExists(qint64 attachmentId) const { return QFileInfo::exists(filePath(attachmentId)); }

    qint64 m_now = 0;
    qint64 m_otherMessageId = 0;
};

TEST_F(UnfinishedUploadTest, AUsersUnfinishedUploadsHoldAtMostTheLimitTogether)
{
    setLimit(10);
    const qint64 first = uploadingAttachment(20).attachmentId();
    const qint64 second = uploadingAttachment(20).attachmentId();
    const qint64 others = uploadingAttachment(20, {}, m_otherMessageId).attachmentId();
    LogCapture log;
    const struct
    {
        const char *name;
        qint64 attachmentId;
        qint64 offset;
        QByteArray data;
        AppendAttachmentChunkError::Value error;
    } steps[] = {
        {"six bytes", first, 0, "123456", AppendAttachmentChunkError::NoError},
        {"four more in another upload", second, 0, "abcd", AppendAttachmentChunkError::NoError},
        {"one byte past the limit", second, 4, "e", AppendAttachmentChunkError::FileWriteError},
        {"another user has a limit of its own", others, 0, "0123456789", AppendAttachmentChunkError::NoError},
        {"starting over lower frees bytes", first, 0, "12", AppendAttachmentChunkError::NoError},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(appendAndWait(step.attachmentId, step.offset, step.data).name(),
                  AppendAttachmentChunkError(step.error).name());
    }
    EXPECT_EQ(fileContent(filePath(second)), "abcd") << "a refused chunk writes nothing";
    EXPECT_TRUE(log.contains(QtWarningMsg, "more than the 10 allowed"));
    // The refused upload's partial file still counts: it may be resumed.
    EXPECT_EQ(impl()->uploads()->unfinishedBytesOfUser(
                  engine()->textMessageEngine()->textMessageByTextMessageId(m_messageId).userId()),
              6);
}

TEST_F(UnfinishedUploadTest, PartialFilesFoundAtStartCountAndVerifiedUploadsDoNot)
{
    deleteStorage();
    const Attachment partial = uploadingAttachment(100);
    {
        QFile file(filePath(partial.attachmentId()));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(7, 'p'));
    }
    createStorage();
    useFakeClock();
    setLimit(10);
    ASSERT_TRUE(waitFor([&] { return impl()->uploads()->isTracked(partial.attachmentId()); }));

    const qint64 id = uploadingAttachment(100).attachmentId();
    EXPECT_EQ(appendAndWait(id, 0, "abcd").value(), AppendAttachmentChunkError::FileWriteError);
    EXPECT_EQ(appendAndWait(id, 0, "abc").value(), AppendAttachmentChunkError::NoError);
    // Verified, the first upload is no longer unfinished: its bytes count no more.
    withState(partial, AttachmentState::ChecksumVerificationOnServerSideInProgress, m_now);
    finishTurn();
    EXPECT_FALSE(impl()->uploads()->isTracked(partial.attachmentId()));
    EXPECT_EQ(appendAndWait(id, 3, "1234567").value(), AppendAttachmentChunkError::NoError);
}

TEST_F(UnfinishedUploadTest, AnUploadWithoutProgressForADayLosesItsPartialFile)
{
    const Attachment open = uploadingAttachment(10);
    const Attachment failed = uploadingAttachment(10);
    const Attachment active = uploadingAttachment(10);
    const Attachment initial =
        engine()->attachmentEngine()->createAttachment(m_messageId, QStringLiteral("new.bin"), 10);
    for (const Attachment &attachment : {open, failed, active})
        ASSERT_EQ(appendAndWait(attachment.attachmentId(), 0, "abc").value(), AppendAttachmentChunkError::NoError);
    ASSERT_TRUE(m_storage->writeAttachmentThumbnail(open.attachmentId(), "png"));
    withState(failed, AttachmentState::UploadFromClientToServerFailed, m_now);
    // The tracker follows the records once they are committed.
    finishTurn();
    const qint64 start = m_now;

    // Half a day later the active upload makes progress.
    m_now = start + kDayMsec / 2;
    ASSERT_EQ(appendAndWait(active.attachmentId(), 3, "d").value(), AppendAttachmentChunkError::NoError);

    m_now = start + kDayMsec - 1;
    impl()->uploads()->removeIdleUploads();
    for (const Attachment &attachment : {open, failed, active})
        EXPECT_TRUE(fileExists(attachment.attachmentId()));
    EXPECT_EQ(stateOf(open.attachmentId()).value(), AttachmentState::UploadFromClientToServerInProgress);

    m_now = start + kDayMsec;
    LogCapture log;
    impl()->uploads()->removeIdleUploads();
    EXPECT_FALSE(fileExists(open.attachmentId()));
    EXPECT_TRUE(QFileInfo::exists(thumbnailPath(open.attachmentId()))) << "the message still shows its thumbnail";
    EXPECT_FALSE(fileExists(failed.attachmentId()));
    EXPECT_TRUE(fileExists(active.attachmentId()));
    EXPECT_EQ(stateOf(open.attachmentId()).value(), AttachmentState::UploadFromClientToServerFailed);
    EXPECT_EQ(stateOf(failed.attachmentId()).value(), AttachmentState::UploadFromClientToServerFailed);
    EXPECT_EQ(stateOf(initial.attachmentId()).value(), AttachmentState::UploadFromClientToServerFailed);
    EXPECT_EQ(stateOf(active.attachmentId()).value(), AttachmentState::UploadFromClientToServerInProgress);
    EXPECT_TRUE(log.contains(QtInfoMsg, "Removed 3 uploads without progress for 24 hours and 6 bytes"))
        << log.messages().join('\n').toStdString();

    // Given up (once that is committed), they are not looked at again; the one made active is, a day after its last
    // chunk.
    finishTurn();
    EXPECT_FALSE(impl()->uploads()->isTracked(open.attachmentId()));
    m_now = start + kDayMsec / 2 + kDayMsec;
    impl()->uploads()->removeIdleUploads();
    EXPECT_FALSE(fileExists(active.attachmentId()));
    EXPECT_EQ(stateOf(active.attachmentId()).value(), AttachmentState::UploadFromClientToServerFailed);

    // A client that opens the upload again starts over.
    withState(engine()->attachmentEngine()->attachmentByAttachmentId(open.attachmentId()),
              AttachmentState::UploadFromClientToServerInProgress, m_now);
    EXPECT_EQ(appendAndWait(open.attachmentId(), 0, "abc").value(), AppendAttachmentChunkError::NoError);
}

TEST_F(UnfinishedUploadTest, TheIdleCheckRunsAtTheIntervalAndAtStart)
{
    const Attachment attachment = uploadingAttachment(10);
    ASSERT_EQ(appendAndWait(attachment.attachmentId(), 0, "abc").value(), AppendAttachmentChunkError::NoError);
    m_now += kDayMsec + 1;
    AttachmentFileStorage::UploadLimits limits = m_storage->uploadLimits();
    limits.idleUploadCheckIntervalMsec = 10;
    m_storage->setUploadLimits(limits);
    EXPECT_TRUE(waitFor([&] { return !fileExists(attachment.attachmentId()); }));

    // Left by a run that stopped a day and more ago: its record and its file, both untouched since. The stop was
    // no client's idleness: the day counts from this start, as if the upload had made progress then.
    deleteStorage();
    const qint64 longAgo = QDateTime::currentMSecsSinceEpoch() - kDayMsec - 60000;
    const Attachment left = withState(uploadingAttachment(10), AttachmentState::UploadFromClientToServerInProgress,
                                      longAgo);
    const Attachment failedLeft =
        withState(uploadingAttachment(10), AttachmentState::UploadFromClientToServerFailed, longAgo);
    for (const qint64 id : {left.attachmentId(), failedLeft.attachmentId()}) {
        QFile file(filePath(id));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)
                    && file.setFileTime(QDateTime::fromMSecsSinceEpoch(longAgo), QFileDevice::FileModificationTime));
    }
    const qint64 startedAfter = QDateTime::currentMSecsSinceEpoch();
    createStorage();
    ASSERT_TRUE(waitFor([&] {
        return impl()->uploads()->isTracked(left.attachmentId())
            && impl()->uploads()->isTracked(failedLeft.attachmentId());
    }));
    const qint64 startedBefore = QDateTime::currentMSecsSinceEpoch();
    useFakeClock();
    m_now = startedAfter + kDayMsec - 1;
    impl()->uploads()->removeIdleUploads();
    for (const qint64 id : {left.attachmentId(), failedLeft.attachmentId()})
        EXPECT_TRUE(fileExists(id)) << id;
    EXPECT_EQ(stateOf(left.attachmentId()).value(), AttachmentState::UploadFromClientToServerInProgress);
    EXPECT_EQ(appendAndWait(left.attachmentId(), 4, "more").value(), AppendAttachmentChunkError::NoError);

    // A day after the start, the one that made no progress since loses its file; the one that did keeps it.
    m_now = startedBefore + kDayMsec;
    impl()->uploads()->removeIdleUploads();
    EXPECT_FALSE(fileExists(failedLeft.attachmentId()));
    EXPECT_TRUE(fileExists(left.attachmentId()));
    EXPECT_EQ(stateOf(left.attachmentId()).value(), AttachmentState::UploadFromClientToServerInProgress);
}

} // namespace
