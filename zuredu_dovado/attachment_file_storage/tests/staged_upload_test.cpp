// Whole files staged before their attachments exist (the web upload): a claimed file comes into place with the
// commit of its turn and goes with its rollback, and a start puts in place what a committed row waits for, removes
// the copies no row ever named and sets aside the files no row names.
#include "attachment_storage_fixture.h"
#include "log_capture.h"

#include "attachment_engine.h"
#include "commit_gate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>

#include <optional>

namespace {

class StagedUploadTest : public AttachmentStorageFixture
{
protected:
    void SetUp() override
    {
        AttachmentStorageFixture::SetUp();
        // What a previous run left is looked at first.
        processEvents();
    }

    QString stagingDir() const { return m_attachmentsDir + QStringLiteral("/staging"); }
    QStringList stagedFiles() const { return QDir(stagingDir()).entryList(QDir::Files | QDir::Hidden); }

    // Stages a file of that content and waits for the storage's answer; the staged path, empty when not stored.
    QString stage(const QByteArray &content)
    {
        const QString source = m_dir.filePath(QStringLiteral("upload-%1.bin").arg(++m_sources));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        std::optional<AttachmentFileStorage::StoreOutcome> outcome;
        QString staged;
        m_storage->stageFile(source, m_storage, [&](AttachmentFileStorage::StoreOutcome stored, const QString &path) {
            outcome = stored;
            staged = path;
        });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome, AttachmentFileStorage::StoreOutcome::Stored);
        return staged;
    }

    Attachment createAttachment(qint64 fileSize)
    {
        return engine()->attachmentEngine()->createAttachment(m_messageId, QStringLiteral("drawing.bin"), fileSize);
    }

    int m_sources = 0;
};

// The row for what was the table of rolled-back turns: a web upload in a turn rolled back leaves no file at
// its id, and the next upload, given the same id, is stored.
TEST_F(StagedUploadTest, AWebUploadInATurnRolledBackLeavesNoFileAtItsIdAndTheNextUploadSucceeds)
{
    const QString first = stage("first");
    ASSERT_TRUE(first.startsWith(stagingDir() + QLatin1Char('/'))) << first.toStdString();
    EXPECT_EQ(QFile(first).size(), 5);

    const Attachment rolledBack = createAttachment(5);
    ASSERT_FALSE(rolledBack.isNull());
    ASSERT_TRUE(CommitGate::isHolding());
    ASSERT_TRUE(m_storage->claimStagedFile(first, rolledBack.attachmentId()));
    EXPECT_FALSE(QFileInfo::exists(filePath(rolledBack.attachmentId()))) << "in place only with the commit";
    CommitGate::rollBack();
    EXPECT_TRUE(engine()->attachmentEngine()->attachmentByAttachmentId(rolledBack.attachmentId()).isNull());
    EXPECT_FALSE(QFileInfo::exists(filePath(rolledBack.attachmentId())));
    EXPECT_TRUE(stagedFiles().isEmpty()) << stagedFiles().join(u' ').toStdString();

    const QString second = stage("second");
    const Attachment stored = createAttachment(6);
    ASSERT_FALSE(stored.isNull());
    // The step that puts the file in place runs ahead of what the turn held before it (the clients' output).
    bool isInPlaceForTheTurnsOutput = false;
    CommitGate::afterCommit([&] { isInPlaceForTheTurnsOutput = QFileInfo::exists(filePath(stored.attachmentId())); });
    ASSERT_TRUE(m_storage->claimStagedFile(second, stored.attachmentId()));
    ASSERT_TRUE(waitFor([&] { return !CommitGate::isHolding(); }));
    EXPECT_TRUE(isInPlaceForTheTurnsOutput);
    EXPECT_EQ(fileContent(filePath(stored.attachmentId())), "second");
    EXPECT_TRUE(stagedFiles().isEmpty()) << stagedFiles().join(u' ').toStdString();
}

// Pages are cut and encoded on the global pool. A web upload's copy, its sync and the hash of its verification go on
// a pool of their own: with every thread of the global pool taken, an upload is still staged, put in place and
// verified, so a page never waits behind copies of files.
TEST_F(StagedUploadTest, AnUploadIsCopiedSyncedAndVerifiedWhileEveryThreadOfTheGlobalPoolIsTaken)
{
    QThreadPool *global = QThreadPool::globalInstance();
    const int taken = global->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int thread = 0; thread < taken; ++thread) {
        global->start([&] {
            started.release();
            release.acquire();
        });
    }
    started.acquire(taken);
    const auto freeThePool = qScopeGuard([&] {
        release.release(taken);
        global->waitForDone();
    });

    const QByteArray content = QByteArrayLiteral("copied beside a busy global pool");
    const QString staged = stage(content);
    ASSERT_FALSE(staged.isEmpty());
    const Attachment attachment = createAttachment(content.size());
    ASSERT_FALSE(attachment.isNull());
    engine()->attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                        AttachmentState::ChecksumVerificationOnServerSideInProgress);
    ASSERT_TRUE(m_storage->claimStagedFile(staged, attachment.attachmentId()));
    ASSERT_TRUE(waitFor([&] { return !CommitGate::isHolding(); }));
    std::optional<AttachmentFileStorage::VerificationOutcome> verified;
    m_storage->verifyChecksum(attachment.attachmentId(), m_storage,
                              [&](AttachmentFileStorage::VerificationOutcome outcome) { verified = outcome; });
    ASSERT_TRUE(waitFor([&] { return verified.has_value(); }));
    EXPECT_EQ(verified, AttachmentFileStorage::VerificationOutcome::Ready);
    EXPECT_EQ(stateOf(attachment.attachmentId()).value(), AttachmentState::ReadyForDownloadFromServerToClient);
    EXPECT_EQ(fileContent(filePath(attachment.attachmentId())), content);
}

// A start finds what a stopped run left: the claimed file of a committed attachment in verification is put in
// place (over a file a run before had left there), claimed files without a row and unclaimed copies are removed,
// files of the storage's form that no attachment names are set aside; a file of another form is not the storage's
// and stays. One line counts.
TEST_F(StagedUploadTest, AStartPutsInPlaceWhatACommittedRowWaitsForAndSetsAsideWhatNoRowNames)
{
    const Attachment committed = createAttachment(7);
    engine()->attachmentEngine()->updateAttachmentState(committed.attachmentId(),
                                                        AttachmentState::ChecksumVerificationOnServerSideInProgress);
    ASSERT_TRUE(waitFor([&] { return !CommitGate::isHolding(); }));
    deleteStorage();

    const auto plant = [](const QString &path, const QByteArray &content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    const qint64 unnamedId = committed.attachmentId() + 40;
    ASSERT_TRUE(plant(stagingDir() + QLatin1Char('/') + QString::number(committed.attachmentId()), "claimed"));
    ASSERT_TRUE(plant(filePath(committed.attachmentId()), "old"));
    ASSERT_TRUE(plant(stagingDir() + QLatin1Char('/') + QString::number(unnamedId), "no row"));
    ASSERT_TRUE(plant(stagingDir() + QStringLiteral("/4f1c2a9e-0b3d-4c5e-8f70-1a2b3c4d5e6f.part"), "half a cop"));
    ASSERT_TRUE(plant(filePath(unnamedId), "left at an id"));
    ASSERT_TRUE(plant(thumbnailPath(unnamedId), "its thumbnail"));
    const QString foreign = m_attachmentsDir + QStringLiteral("/NOTES.txt");
    ASSERT_TRUE(plant(foreign, "an operator's"));

    LogCapture log(QtInfoMsg);
    createStorage();
    processEvents();
    EXPECT_EQ(fileContent(filePath(committed.attachmentId())), "claimed");
    EXPECT_TRUE(stagedFiles().isEmpty()) << stagedFiles().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(filePath(unnamedId)));
    EXPECT_FALSE(QFileInfo::exists(thumbnailPath(unnamedId)));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    // Set aside under their own paths.
    const QStringList setAside =
        QDir(m_attachmentsDir + QStringLiteral("/set-aside")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(setAside.size(), 1);
    const QString setAsideDir = m_attachmentsDir + QStringLiteral("/set-aside/") + setAside.first();
    const QString unnamedRelative = filePath(unnamedId).mid(m_attachmentsDir.size());
    EXPECT_EQ(fileContent(setAsideDir + unnamedRelative), "left at an id");
    EXPECT_EQ(fileContent(setAsideDir + unnamedRelative + QStringLiteral("_thumb.png")), "its thumbnail");
    QStringList counts;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.text.startsWith(QStringLiteral("Attachment files left by the previous run:")))
            counts.append(line.text);
    }
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.first(),
              QStringLiteral("Attachment files left by the previous run: 1 uploaded file(s) put in place, 0 kept in "
                             "staging until they can be, 2 unfinished upload copy(ies) removed, 2 file(s) of 26 "
                             "bytes that no attachment names set aside in ")
                  + setAsideDir);
}

// A server that stops with a claim's turn still open deletes its storage before that turn is committed: the
// commit then leaves the claimed copy where it is (no step reaches the deleted storage), and the next start puts it
// in place for the committed row.
TEST_F(StagedUploadTest, AStopWithAClaimHeldLeavesTheClaimedCopyToTheNextStart)
{
    const QString staged = stage("claimed at the stop");
    const Attachment attachment = createAttachment(19);
    // As an upload leaves it in its turn: the row waits for its file.
    engine()->attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                        AttachmentState::ChecksumVerificationOnServerSideInProgress);
    ASSERT_TRUE(CommitGate::isHolding());
    ASSERT_TRUE(m_storage->claimStagedFile(staged, attachment.attachmentId()));
    deleteStorage();
    finishTurn();
    EXPECT_FALSE(CommitGate::isHolding());
    EXPECT_FALSE(QFileInfo::exists(filePath(attachment.attachmentId())));

    createStorage();
    processEvents();
    EXPECT_EQ(fileContent(filePath(attachment.attachmentId())), "claimed at the stop");
    EXPECT_TRUE(stagedFiles().isEmpty()) << stagedFiles().join(u' ').toStdString();
}

} // namespace
