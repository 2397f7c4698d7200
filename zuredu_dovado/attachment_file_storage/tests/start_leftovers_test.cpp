// What a start does with the files it finds: a start that made its database touches none, a file that no row
// names is set aside and never deleted, and a web upload's claimed copy comes into place only while its row waits
// for it, stays when it cannot, and the row's state then follows the file.
#include "attachment_storage_fixture.h"

#include "attachment_engine.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
#include "impl/attachment_file_storage_impl.h"
#include "log_capture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Database = AttachmentFileStorage::StartingDatabase;

// While it lives, this thread reads folders as their modes say, also as root: the overrides of file access are
// taken from its effective capabilities and given back at the end.
class FolderModesHold
{
public:
    FolderModesHold()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        m_isReduced = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FolderModesHold()
    {
        if (m_isReduced)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FolderModesHold(const FolderModesHold &) = delete;
    FolderModesHold &operator=(const FolderModesHold &) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_isReduced = false;
};

QByteArray sha1Of(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

class StartLeftoversFixture : public AttachmentStorageFixture
{
protected:
    void SetUp() override
    {
        AttachmentStorageFixture::SetUp();
        processEvents();
    }

    QString stagingDir() const { return m_attachmentsDir + QStringLiteral("/staging"); }
    QString claimedPath(qint64 attachmentId) const
    {
        return stagingDir() + QLatin1Char('/') + QString::number(attachmentId);
    }
    QString setAsideRoot() const
    {
        return m_attachmentsDir + QLatin1Char('/')
            + QLatin1String(attachment_file_storage_impl::AttachmentFileStorageImpl::kSetAsideDirName);
    }
    // The contents of every file set aside so far (in the start's folders, not the record beside them).
    QByteArrayList setAsideContents() const
    {
        QByteArrayList contents;
        for (QDirIterator it(setAsideRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (QFileInfo(path).path() != setAsideRoot())
                contents.append(fileContent(path));
        }
        return contents;
    }
    // A regular file where the attachment's first hash folder must be: its file cannot be put in place.
    QString blockHashFolder(qint64 attachmentId) const
    {
        const QString folder =
            m_attachmentsDir + QLatin1Char('/') + filePath(attachmentId).mid(m_attachmentsDir.size() + 1, 2);
        EXPECT_TRUE(plant(folder, "in the way"));
        return folder;
    }
    static bool plant(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    // A web upload whose turn commits while the attachment's hash folder cannot be made: its id, *block the file in
    // the way.
    qint64 claimWithFailedPlacement(const QByteArray &content, QString *block)
    {
        const QString source = m_dir.filePath(QStringLiteral("upload.bin"));
        EXPECT_TRUE(plant(source, content));
        std::optional<QString> staged;
        m_storage->stageFile(source, m_storage,
                             [&](AttachmentFileStorage::StoreOutcome, const QString &path) { staged = path; });
        EXPECT_TRUE(waitFor([&] { return staged.has_value(); }));
        const qint64 id = uploadingAttachment(content.size(), sha1Of(content)).attachmentId();
        engine()->attachmentEngine()->updateAttachmentState(
            id, AttachmentState::ChecksumVerificationOnServerSideInProgress);
        *block = blockHashFolder(id);
        EXPECT_TRUE(m_storage->claimStagedFile(staged.value_or(QString()), id));
        EXPECT_TRUE(waitFor([&] { return !CommitGate::isHolding(); }));
        EXPECT_EQ(fileContent(claimedPath(id)), content);
        return id;
    }
    // Waits for the turn to commit and every verification the start began to end.
    bool settle()
    {
        return waitFor([&] { return !CommitGate::isHolding() && impl()->verificationCount() == 0; });
    }
};

struct StartCase {
    const char *name;
    Database database;
    // The row's state; none: the id has no row.
    std::optional<AttachmentState::Value> state;
    // What the attachment's path and its claimed copy in the staging folder hold; null: nothing.
    const char *file;
    const char *copy;
    bool isHashFolderBlocked;
    // After the start.
    const char *expectedFile;
    const char *expectedCopy;
    QByteArrayList expectedSetAside;
    std::optional<AttachmentState::Value> expectedState;
};

void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartLeftoversTest : public StartLeftoversFixture, public testing::WithParamInterface<StartCase>
{ };

TEST_P(StartLeftoversTest, AStartKeepsEveryFileARowNamesOrItDidNotMake)
{
    const StartCase &c = GetParam();
    // A web upload's row: its declared checksum is the claimed copy's.
    qint64 id = 1000;
    if (c.state) {
        id = uploadingAttachment(qsizetype(qstrlen(c.copy ? c.copy : c.file)), sha1Of(c.copy ? c.copy : c.file))
                 .attachmentId();
        engine()->attachmentEngine()->updateAttachmentState(id, *c.state);
    }
    ASSERT_TRUE(settle());
    deleteStorage();
    if (c.file)
        ASSERT_TRUE(plant(filePath(id), c.file));
    if (c.copy)
        ASSERT_TRUE(plant(claimedPath(id), c.copy));
    const QString block = c.isHashFolderBlocked ? blockHashFolder(id) : QString();

    createStorage(c.database);
    processEvents();
    ASSERT_TRUE(settle());
    EXPECT_EQ(fileContent(filePath(id)), c.expectedFile ? QByteArray(c.expectedFile) : "<missing>");
    EXPECT_EQ(fileContent(claimedPath(id)), c.expectedCopy ? QByteArray(c.expectedCopy) : "<missing>");
    EXPECT_EQ(setAsideContents(), c.expectedSetAside);
    if (c.expectedState)
        EXPECT_EQ(stateOf(id).name(), AttachmentState(*c.expectedState).name());
    if (!c.expectedSetAside.isEmpty()) {
        EXPECT_EQ(QFileInfo(setAsideRoot()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!block.isEmpty()) {
        // Once the way is clear, the next start puts the copy in place and the row follows its file.
        deleteStorage();
        ASSERT_TRUE(QFile::remove(block));
        createStorage();
        processEvents();
        ASSERT_TRUE(settle());
        EXPECT_EQ(fileContent(filePath(id)), QByteArray(c.copy));
        EXPECT_FALSE(QFileInfo::exists(claimedPath(id)));
        EXPECT_EQ(stateOf(id).name(), AttachmentState(AttachmentState::ReadyForDownloadFromServerToClient).name());
    }
}

constexpr auto kVerifying = AttachmentState::ChecksumVerificationOnServerSideInProgress;
constexpr auto kMismatch = AttachmentState::ChecksumVerificationOnServerSideMismatch;
constexpr auto kReady = AttachmentState::ReadyForDownloadFromServerToClient;

INSTANTIATE_TEST_SUITE_P(
    Cases, StartLeftoversTest,
    testing::Values(
        // A backup's files restored ahead of its database: the start that makes the database leaves them all.
        StartCase{"RestoredFilesBeforeTheirDatabase",
                  Database::MadeNow,
                  std::nullopt,
                  "restored",
                  "claimed",
                  false,
                  "restored",
                  "claimed",
                  {},
                  std::nullopt},
        StartCase{"UnnamedFileIsSetAside",
                  Database::Existing,
                  std::nullopt,
                  "left",
                  nullptr,
                  false,
                  nullptr,
                  nullptr,
                  {"left"},
                  std::nullopt},
        StartCase{"CopyOfATurnNeverCommittedGoes",
                  Database::Existing,
                  std::nullopt,
                  nullptr,
                  "claimed",
                  false,
                  nullptr,
                  nullptr,
                  {},
                  std::nullopt},
        StartCase{"CopyOfARowInVerificationIsPutInPlace",
                  Database::Existing,
                  kVerifying,
                  nullptr,
                  "claimed",
                  false,
                  "claimed",
                  nullptr,
                  {},
                  kReady},
        // The only copy of the attachment: kept in staging, the row still in verification.
        StartCase{"CopyThatCannotBePutInPlaceStays",
                  Database::Existing,
                  kVerifying,
                  nullptr,
                  "claimed",
                  true,
                  nullptr,
                  "claimed",
                  {},
                  kVerifying},
        // Uploaded again after its placement failed: the new file is the row's.
        StartCase{"CopyOfARowUploadedAgainIsSetAside",
                  Database::Existing,
                  kReady,
                  "again",
                  "claimed",
                  false,
                  "again",
                  nullptr,
                  {"claimed"},
                  kReady},
        // The row waits for its copy again before the copy moves: a stop between the two never leaves the right
        // file under a mismatch that no later start looks at again.
        StartCase{"RowLeftAMismatchWaitsInVerificationForItsCopy",
                  Database::Existing,
                  kMismatch,
                  nullptr,
                  "claimed",
                  true,
                  nullptr,
                  "claimed",
                  {},
                  kVerifying},
        // An older run's failed placement left a mismatch without a file: the file in place is verified anew.
        StartCase{"RowLeftAMismatchFollowsItsFile",
                  Database::Existing,
                  kMismatch,
                  nullptr,
                  "claimed",
                  false,
                  "claimed",
                  nullptr,
                  {},
                  kReady}),
    [](const testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

// At the commit the hash folder cannot be made: the copy stays, the verification gives no verdict on a file that
// is not there and the row stays in verification; the next start puts it in place and verifies it.
TEST_F(StartLeftoversFixture, APlacementFailedAtCommitKeepsTheCopyAndTheRowInVerification)
{
    QString block;
    const qint64 id = claimWithFailedPlacement("uploaded", &block);

    std::optional<AttachmentFileStorage::VerificationOutcome> outcome;
    m_storage->verifyChecksum(id, m_storage, [&](AttachmentFileStorage::VerificationOutcome o) { outcome = o; });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(*outcome, AttachmentFileStorage::VerificationOutcome::Abandoned);
    EXPECT_EQ(stateOf(id).name(), AttachmentState(kVerifying).name());
    EXPECT_EQ(fileContent(claimedPath(id)), "uploaded");

    deleteStorage();
    ASSERT_TRUE(QFile::remove(block));
    createStorage();
    processEvents();
    ASSERT_TRUE(settle());
    EXPECT_EQ(fileContent(filePath(id)), "uploaded");
    EXPECT_FALSE(QFileInfo::exists(claimedPath(id)));
    EXPECT_EQ(stateOf(id).name(), AttachmentState(kReady).name());
}

// A copy that could not be put in place is no longer waited for once its attachment's file is written anew (set
// aside) or the attachment is deleted (removed with it).
TEST_F(StartLeftoversFixture, ACopyNoLongerWaitedForIsSetAsideOrGoesWithItsAttachment)
{
    for (const bool isDeleted : {false, true}) {
        SCOPED_TRACE(isDeleted ? "deleted" : "written anew");
        QString block;
        const qint64 id = claimWithFailedPlacement(isDeleted ? "deleted" : "claimed", &block);
        ASSERT_TRUE(QFile::remove(block));
        if (isDeleted) {
            EXPECT_TRUE(m_storage->removeAttachmentFile(id));
        } else {
            EXPECT_TRUE(m_storage->writeAttachmentFile(id, "again"));
            EXPECT_EQ(fileContent(filePath(id)), "again");
        }
        EXPECT_FALSE(QFileInfo::exists(claimedPath(id)));
        EXPECT_EQ(setAsideContents(), QByteArrayList{"claimed"});
    }
}

// A backup's files restored ahead of its database, the server run on the database it made: its new attachments take
// no id whose files are there (a file, a thumbnail or a claimed copy), and the restored files stay where they are,
// never written over, whether the new file comes by chunks or as a web upload's claimed copy.
TEST_F(StartLeftoversFixture, ANewAttachmentTakesNoIdWhoseRestoredFilesAreThere)
{
    deleteStorage();
    QByteArrayList restored;
    for (qint64 id = 1; id <= 20; ++id) {
        restored.append("restored " + QByteArray::number(id));
        ASSERT_TRUE(plant(filePath(id), restored.last()));
        restored.append("thumbnail " + QByteArray::number(id));
        ASSERT_TRUE(plant(thumbnailPath(id), restored.last()));
    }
    // A backup's web upload whose row waited for its copy.
    for (qint64 id = 1; id <= 20; ++id) {
        restored.append("claimed " + QByteArray::number(id));
        ASSERT_TRUE(plant(claimedPath(id), restored.last()));
    }
    createStorage(Database::MadeNow);
    processEvents();

    const qint64 chunked = uploadingAttachment(5, sha1Of("fresh")).attachmentId();
    ASSERT_GT(chunked, 20);
    ASSERT_EQ(appendAndWait(chunked, 0, "fresh"), AppendAttachmentChunkError::NoError);
    const QString source = m_dir.filePath(QStringLiteral("upload.bin"));
    ASSERT_TRUE(plant(source, "uploaded"));
    std::optional<QString> staged;
    m_storage->stageFile(source, m_storage,
                         [&](AttachmentFileStorage::StoreOutcome, const QString &path) { staged = path; });
    ASSERT_TRUE(waitFor([&] { return staged.has_value(); }));
    const qint64 web = uploadingAttachment(8, sha1Of("uploaded")).attachmentId();
    ASSERT_GT(web, 20);
    engine()->attachmentEngine()->updateAttachmentState(web,
                                                        AttachmentState::ChecksumVerificationOnServerSideInProgress);
    ASSERT_TRUE(m_storage->claimStagedFile(staged.value_or(QString()), web));
    ASSERT_TRUE(settle());
    EXPECT_EQ(fileContent(filePath(chunked)), "fresh");
    EXPECT_EQ(fileContent(filePath(web)), "uploaded");

    QByteArrayList kept = setAsideContents();
    for (QDirIterator it(m_attachmentsDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (!path.startsWith(setAsideRoot()))
            kept.append(fileContent(path));
    }
    for (const QByteArray &content : std::as_const(restored))
        EXPECT_TRUE(kept.contains(content)) << content.toStdString();
}

// Ids whose files lie in place or in an earlier start's set-aside folder are passed over in one run, named in one
// line however many there are.
TEST_F(StartLeftoversFixture, TheIdsPassedOverForFilesInTheWayAreNamedInOneLine)
{
    deleteStorage();
    for (qint64 id = 1; id <= 20; ++id)
        ASSERT_TRUE(plant(filePath(id), "restored"));
    const QString earlier = m_attachmentsDir + QStringLiteral("/set-aside/2026-01-01T00-00-00.000Z/");
    for (qint64 id = 21; id <= 25; ++id)
        ASSERT_TRUE(plant(earlier + filePath(id).mid(m_attachmentsDir.size() + 1), "set aside"));
    ASSERT_TRUE(plant(earlier + thumbnailPath(26).mid(m_attachmentsDir.size() + 1), "thumbnail"));
    ASSERT_TRUE(plant(earlier + QStringLiteral("staging/27"), "claimed"));
    createStorage(Database::MadeNow);
    processEvents();

    LogCapture log(QtWarningMsg);
    EXPECT_EQ(uploadingAttachment(5, sha1Of("fresh")).attachmentId(), 28);
    EXPECT_EQ(uploadingAttachment(5, sha1Of("fresh")).attachmentId(), 29);
    const QStringList warnings = log.messages(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("Attachment ids 1 to 27 are not given to new attachments")))
        << warnings.first().toStdString();
}

// A set-aside folder that cannot be read may hold any of the ids whose files would lie under it: those are never
// handed out, and where that is every id (a whole set-aside folder) no attachment is made at all, with the start's
// line naming the folder either way.
TEST_F(StartLeftoversFixture, AnUnreadableSetAsideFolderKeepsItsIdsFromNewAttachments)
{
    const QString earlier = m_attachmentsDir + QStringLiteral("/set-aside/2026-01-01T00-00-00.000Z");
    const QString hashFolder = filePath(3).mid(m_attachmentsDir.size() + 1, 2);
    const struct {
        const char *name;
        Database database;
        QString unreadable;
        bool noneFree;
    } cases[] = {
        {"a hash folder, found by a start of an existing database", Database::Existing,
         earlier + QLatin1Char('/') + hashFolder, false},
        {"a whole set-aside folder, found by a start that made its database", Database::MadeNow, earlier, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        deleteStorage();
        QDir(m_attachmentsDir + QStringLiteral("/set-aside")).removeRecursively();
        ASSERT_TRUE(plant(earlier + QLatin1Char('/') + filePath(3).mid(m_attachmentsDir.size() + 1), "set aside"));
        ASSERT_EQ(::chmod(QFile::encodeName(c.unreadable).constData(), 0), 0);
        {
            const FolderModesHold hold;
            LogCapture log(QtWarningMsg);
            createStorage(c.database);
            processEvents();
            const QStringList warnings = log.messages(QtWarningMsg);
            const bool named = std::any_of(warnings.cbegin(), warnings.cend(), [&](const QString &line) {
                return line.contains(QStringLiteral("cannot be read (%1)").arg(c.unreadable));
            });
            EXPECT_TRUE(named) << warnings.join(QLatin1Char('\n')).toStdString();
            if (c.noneFree) {
                EXPECT_THROW(uploadingAttachment(5, sha1Of("fresh")), DataLayerException);
            } else {
                for (int i = 0; i < 5; ++i) {
                    const qint64 id = uploadingAttachment(5, sha1Of("fresh")).attachmentId();
                    EXPECT_NE(filePath(id).mid(m_attachmentsDir.size() + 1, 2), hashFolder) << id;
                }
            }
        }
        ::chmod(QFile::encodeName(c.unreadable).constData(), 0700);
    }
}

// The record of the set-aside paths is the start's only word on which files were put back. One that lies there yet
// cannot be taken as the server's own (unreadable, a link, a folder, other lines than paths) says nothing either way:
// every ready file is then compared with its checksum before it is served, a stranger's bytes of the right size
// are refused, and the attachment's own bytes are served once checked.
TEST_F(StartLeftoversFixture, ARecordOfSetAsidePathsThatCannotBeReadLeavesNoPutBackFileUnchecked)
{
    const QByteArray own("the attachment's own bytes");
    const QByteArray stranger("another upload's bytes....");
    ASSERT_EQ(own.size(), stranger.size());
    const qint64 putBack = uploadingAttachment(own.size(), sha1Of(own)).attachmentId();
    const qint64 untouched = uploadingAttachment(own.size(), sha1Of(own)).attachmentId();
    for (qint64 id : {putBack, untouched})
        engine()->attachmentEngine()->updateAttachmentState(id, AttachmentState::ReadyForDownloadFromServerToClient);
    ASSERT_TRUE(settle());
    const QString record = setAsideRoot() + QStringLiteral("/recorded-paths");
    const QByteArray naming = filePath(putBack).mid(m_attachmentsDir.size() + 1).toLatin1() + '\n';
    const QString elsewhere = m_dir.filePath(QStringLiteral("record-elsewhere"));
    const struct {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"unreadable", [&] { return plant(record, naming) && ::chmod(QFile::encodeName(record).constData(), 0) == 0; }},
        {"a link to a record elsewhere",
         [&] { return QDir().mkpath(setAsideRoot()) && plant(elsewhere, "") && QFile::link(elsewhere, record); }},
        {"a folder", [&] { return QDir().mkpath(record); }},
        {"other lines than paths", [&] { return plant(record, "garbage\n"); }},
        {"a line past any path's length", [&] { return plant(record, QByteArray(1 << 20, 'a') + '\n' + naming); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        deleteStorage();
        QDir(setAsideRoot()).removeRecursively();
        ASSERT_TRUE(plant(filePath(putBack), stranger));
        ASSERT_TRUE(plant(filePath(untouched), own));
        ASSERT_TRUE(c.make());
        {
            const FolderModesHold hold;
            LogCapture log(QtWarningMsg);
            createStorage();
            processEvents();
            ASSERT_TRUE(settle());
            EXPECT_FALSE(m_storage->fileRefusal(putBack).isEmpty());
            ASSERT_TRUE(waitFor([&] { return m_storage->fileRefusal(untouched).isEmpty(); }));
            EXPECT_TRUE(m_storage->fileRefusal(putBack).contains(QStringLiteral("does not match")))
                << m_storage->fileRefusal(putBack).toStdString();
            const QStringList warnings = log.messages(QtWarningMsg);
            EXPECT_TRUE(std::any_of(warnings.cbegin(), warnings.cend(), [&](const QString &line) {
                return line.contains(record);
            })) << warnings.join(QLatin1Char('\n')).toStdString();
        }
        ::chmod(QFile::encodeName(record).constData(), 0600);
    }
}

// A start stopped (killed) after setting files aside and before writing its record leaves them in its folder,
// unrecorded. A ready attachment whose path such a folder holds may have had its file put back, or another file put
// in its place: it is compared with its checksum before it is served, and the record then names the path.
TEST_F(StartLeftoversFixture, AFileSetAsideByAStartStoppedBeforeItsRecordIsCheckedWhenPutBack)
{
    const QByteArray own("the attachment's own bytes");
    const QByteArray stranger("another upload's bytes....");
    ASSERT_EQ(own.size(), stranger.size());
    const qint64 id = uploadingAttachment(own.size(), sha1Of(own)).attachmentId();
    engine()->attachmentEngine()->updateAttachmentState(id, AttachmentState::ReadyForDownloadFromServerToClient);
    ASSERT_TRUE(settle());
    deleteStorage();
    const QString relative = filePath(id).mid(m_attachmentsDir.size() + 1);
    ASSERT_TRUE(plant(setAsideRoot() + QStringLiteral("/2026-01-01T00-00-00.000Z/") + relative, own));
    ASSERT_TRUE(plant(filePath(id), stranger));
    ASSERT_FALSE(QFileInfo::exists(setAsideRoot() + QStringLiteral("/recorded-paths")));

    createStorage();
    processEvents();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(m_storage->fileRefusal(id).isEmpty());
    ASSERT_TRUE(waitFor([&] { return !m_storage->fileRefusal(id).contains(QStringLiteral("not yet")); }));
    EXPECT_TRUE(m_storage->fileRefusal(id).contains(QStringLiteral("does not match")))
        << m_storage->fileRefusal(id).toStdString();
    EXPECT_TRUE(fileContent(setAsideRoot() + QStringLiteral("/recorded-paths")).contains(relative.toLatin1()));
}

} // namespace
