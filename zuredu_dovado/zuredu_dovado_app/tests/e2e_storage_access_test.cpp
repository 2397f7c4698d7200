// End to end, against the real program: the storage folder and every folder and file the server makes in it are
// its owner's alone, the company's files included; and a storage folder that an older version left readable to
// every account of the machine is made so at the next start, with one line that counts what was changed.
#include "e2e_fixture.h"
#include "e2e_post_file.h"
#include "own_server.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_changed_event.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "set_attachment_file_checksum_request.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace client_server_protocol;

namespace e2e_storage_access {
namespace {

using e2e_post_file::attachmentPlace;

// The storage folder and everything in it, symbolic links left out.
QStringList entriesOf(const QString &folder)
{
    QStringList entries{folder};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink())
            entries.append(path);
    }
    return entries;
}

mode_t modeOf(const QString &path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : mode_t(0);
}

// The entries that a group or other accounts may reach, with their modes, one a line.
QString openEntries(const QString &folder)
{
    QString open;
    for (const QString &path : entriesOf(folder)) {
        const mode_t mode = modeOf(path);
        if ((mode & (S_IRWXG | S_IRWXO)) != 0)
            open += QStringLiteral("%1 %2\n").arg(path).arg(mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return open;
}

// The administrator posts a message with a file of 5,000 bytes, uploaded whole, in a new room of the running server,
// and the server has the file.
void postAFile(OwnServer &server)
{
    const auto admin = server.loginAsAdmin();
    ASSERT_NE(admin, nullptr);
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Finance"), {});
    ASSERT_GT(roomId, 0);
    ASSERT_GT(e2e_post_file::postFile(*admin, roomId, QByteArray(5000, 'f')), 0);
}

TEST(E2eStorageAccessTest, TheStorageIsItsOwnersAloneAndAnOlderOpenOneIsMadeSoAtStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    ASSERT_NO_FATAL_FAILURE(postAFile(server));
    // The database, its log, the administrator's password, the attachments' folders and the file itself.
    EXPECT_GT(entriesOf(storage).size(), 5);
    EXPECT_EQ(openEntries(storage), QString());
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();

    // As an older version left it, readable to all: folders 0755, files 0644.
    const QStringList entries = entriesOf(storage);
    for (const QString &path : entries)
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), S_ISDIR(modeOf(path)) ? 0755 : 0644), 0)
            << path.toStdString();
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_EQ(openEntries(storage), QString());
    EXPECT_TRUE(
        server.output().contains(QStringLiteral("The storage folder %1 held %2 files and folders that other accounts")
                                     .arg(storage)
                                     .arg(entries.size())))
        << server.output().toStdString();
    // A start that finds nothing to change says nothing of it.
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_FALSE(server.output().contains(QStringLiteral("other accounts of this machine could read")));
    EXPECT_TRUE(server.stop());
}

// The first start in a storage folder made for it, empty and open to others as `mkdir -p` leaves it (./scripts/run
// makes it so): the line says what was open, not that an older version left it so, and it is its owner's only.
TEST(E2eStorageAccessTest, AStorageFolderMadeByMkdirForTheFirstStartIsNotCalledAnOlderVersions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    ASSERT_EQ(::mkdir(QFile::encodeName(storage).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(storage).constData(), 0755), 0);
    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_FALSE(server.output().contains(QStringLiteral("older version"))) << server.output().toStdString();
    EXPECT_TRUE(server.output().contains(
        QStringLiteral("The storage folder %1 could be entered by other accounts of this machine, as a folder made by "
                       "mkdir can; it is now its owner's only.")
            .arg(storage)))
        << server.output().toStdString();
    EXPECT_EQ(openEntries(storage), QString());
    EXPECT_TRUE(server.stop());
}

// A storage folder moved to a bigger disk and linked back, whose attachments folder was moved on again and linked
// back too, as an older version left them: the start walks where the links lead, makes it all its owner's and
// counts it; a link of another name inside is not followed, and the line names it.
TEST(E2eStorageAccessTest, AStorageFolderThatIsALinkIsMadeItsOwnersAloneWhereItLies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString disk = dir.filePath(QStringLiteral("bigger-disk"));
    const QString realStorage = disk + QStringLiteral("/storage");
    const QString realAttachments = disk + QStringLiteral("/attachments");
    ASSERT_TRUE(QDir().mkpath(realStorage));
    const QString storage = dir.filePath(QStringLiteral("storage"));
    ASSERT_TRUE(QFile::link(realStorage, storage));
    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    ASSERT_NO_FATAL_FAILURE(postAFile(server));
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    ASSERT_TRUE(QDir().rename(realStorage + QStringLiteral("/attachments"), realAttachments));
    ASSERT_TRUE(QFile::link(realAttachments, realStorage + QStringLiteral("/attachments")));
    const QString elsewhere = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QFile(elsewhere).open(QIODevice::WriteOnly));
    const QString notesLink = realStorage + QStringLiteral("/notes.txt");
    ASSERT_TRUE(QFile::link(elsewhere, notesLink));

    // As an older version left them, readable to all: folders 0755, files 0644.
    const QStringList entries = entriesOf(realStorage) + entriesOf(realAttachments) + QStringList{elsewhere};
    for (const QString &path : entries)
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), S_ISDIR(modeOf(path)) ? 0755 : 0644), 0)
            << path.toStdString();
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_EQ(openEntries(realStorage) + openEntries(realAttachments), QString());
    EXPECT_EQ(modeOf(elsewhere) & 07777, mode_t(0644)) << "not the storage's";
    const QString line = server.output()
                             .split(QLatin1Char('\n'))
                             .filter(QStringLiteral("files and folders that other accounts"))
                             .join(QLatin1Char('\n'));
    EXPECT_TRUE(line.contains(QStringLiteral("The storage folder %1 held %2 files and folders that other accounts")
                                  .arg(storage)
                                  .arg(entries.size() - 1)))
        << server.output().toStdString();
    EXPECT_TRUE(line.contains(notesLink)) << line.toStdString();
    EXPECT_TRUE(server.stop());
}

// An attachments folder linked to a folder of another account (a shared disk's, say) is not the server's to close:
// a server run by root would otherwise take the access its owner gave. The link is named and what it leads to keeps
// its access.
TEST(E2eStorageAccessTest, AnAttachmentsLinkToAnotherAccountsFolderIsNamedNotWalked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString sharedFile = shared + QStringLiteral("/plan.txt");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QFile(sharedFile).open(QIODevice::WriteOnly));
    // nobody's
    if (::chown(QFile::encodeName(shared).constData(), 65534, 65534) != 0
        || ::chown(QFile::encodeName(sharedFile).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a folder to another account needs root";
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sharedFile).constData(), 0664), 0);
    const QString storage = dir.filePath(QStringLiteral("storage"));
    ASSERT_TRUE(QDir().mkpath(storage));
    const QString link = storage + QStringLiteral("/attachments");
    ASSERT_TRUE(QFile::link(shared, link));

    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_EQ(modeOf(shared) & 07777, mode_t(0775));
    EXPECT_EQ(modeOf(sharedFile) & 07777, mode_t(0664));
    EXPECT_TRUE(server.output().contains(link)) << server.output().toStdString();
    EXPECT_TRUE(server.stop());
}

bool plant(const QString &path, const QByteArray &content, mode_t mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool link(const QString &target, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::link(target, path);
}

bool giveToNobody(const QString &path)
{
    QStringList paths{path};
    for (QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        paths.append(it.next());
    for (const QString &each : paths) {
        if (::lchown(QFile::encodeName(each).constData(), 65534, 65534) != 0)
            return false;
    }
    return true;
}

// The files under the folder, links left out, with their contents.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();)
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// An attachment whose upload failed its checksum: the row names a file that the test takes away afterwards. The
// checksum given is the one of `claimed`, which a link would bring.
qint64 postMismatchedFile(OwnServer &server, const QByteArray &claimed)
{
    const auto admin = server.loginAsAdmin();
    if (!admin)
        return -1;
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Finance"), {});
    const auto message = admin->call<CreateTextMessageResponse>(
        CreateTextMessageRequest(admin->nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                 QStringLiteral("the figures"), QByteArray()));
    if (!message)
        return -1;
    const QByteArray content(claimed.size(), 'u');
    const auto attachment = admin->call<CreateAttachmentResponse>(
        CreateAttachmentRequest(admin->nextRequestId(), roomId, message->createdTextMessageId(),
                                QStringLiteral("figures.csv"), content.size()));
    if (!attachment || attachment->attachment().isNull())
        return -1;
    const qint64 attachmentId = attachment->attachment().attachmentId();
    admin->call<SetAttachmentFileChecksumResponse>(SetAttachmentFileChecksumRequest(
        admin->nextRequestId(), attachmentId, QCryptographicHash::hash(claimed, QCryptographicHash::Sha1)));
    admin->call<AppendAttachmentChunkResponse>(
        AppendAttachmentChunkRequest(admin->nextRequestId(), attachmentId, 0, content));
    const auto mismatch = admin->waitForEvent<AttachmentChangedEvent>([&](const AttachmentChangedEvent &event) {
        return event.attachment().attachmentId() == attachmentId
            && event.attachment().attachmentState() == AttachmentState::ChecksumVerificationOnServerSideMismatch;
    });
    return mismatch ? attachmentId : -1;
}

// Each row: what an older version or an operator left in the storage (with write access to a folder inside it), a
// start, and what must be as it was outside the storage, or left alone inside it.
struct LinkCase {
    const char *name;
    bool needsDatabase;                                      // the start's file work runs on a database of earlier runs
    std::function<bool(OwnServer &, const QString &)> setUp; // the storage's server and an outside folder
    std::function<QString(OwnServer &, const QString &)> wrongAfterStart; // empty when all is as it should be
};

QString modeText(const QString &path)
{
    return QString::number(modeOf(path) & 07777, 8);
}

TEST(E2eStorageAccessTest, TheStartFollowsNoLinkItDidNotChoose)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving folders to another account needs root";
    static constexpr int kOutsideFiles = 2000;
    std::atomic<bool> swapping{false};
    std::thread swapper;
    qint64 waitingId = -1;
    const std::vector<LinkCase> cases{
        {"a folder swapped for a link while the walk runs", false,
         [&](OwnServer &server, const QString &outside) {
             for (int i = 0; i < kOutsideFiles; ++i) {
                 // The same names inside and out: a path walked through the link reaches an outside file.
                 if (!plant(outside + QStringLiteral("/f%1").arg(i), "outside")
                     || !plant(server.storage() + QStringLiteral("/old/f%1").arg(i), "inside"))
                     return false;
             }
             if (!link(outside, server.storage() + QStringLiteral("/swap")))
                 return false;
             swapping = true;
             const QByteArray a = QFile::encodeName(server.storage() + QStringLiteral("/old"));
             const QByteArray b = QFile::encodeName(server.storage() + QStringLiteral("/swap"));
             swapper = std::thread([&swapping, a, b] {
                 while (swapping)
                     ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
             });
             return true;
         },
         [&](OwnServer &, const QString &outside) {
             swapping = false;
             swapper.join();
             int changed = 0;
             for (int i = 0; i < kOutsideFiles; ++i)
                 changed += (modeOf(outside + QStringLiteral("/f%1").arg(i)) & 07777) != 0644;
             return changed == 0 ? QString()
                                 : QStringLiteral("%1 of %2 outside files changed").arg(changed).arg(kOutsideFiles);
         }},
        {"a hard link to an outside file", false,
         [](OwnServer &server, const QString &outside) {
             return plant(outside + QStringLiteral("/plan.txt"), "plan") && QDir().mkpath(server.storage())
                 && ::link(QFile::encodeName(outside + QStringLiteral("/plan.txt")).constData(),
                           QFile::encodeName(server.storage() + QStringLiteral("/plan.txt")).constData())
                 == 0;
         },
         [](OwnServer &, const QString &outside) {
             const QString mode = modeText(outside + QStringLiteral("/plan.txt"));
             return mode == QStringLiteral("644") ? QString() : QStringLiteral("the outside file is ") + mode;
         }},
        {"the staging folder linked to another account's folder", true,
         [](OwnServer &server, const QString &outside) {
             return plant(outside + QStringLiteral("/0b9b6c1e-4f0e-4c4e-9a57-3f1a2b3c4d5e.part"), "a")
                 && plant(outside + QStringLiteral("/12345"), "b") && giveToNobody(outside)
                 && link(outside, server.attachmentsDir() + QStringLiteral("/staging"));
         },
         [](OwnServer &, const QString &outside) {
             const QStringList files = filesIn(outside);
             return files.size() == 2 ? QString() : QStringLiteral("left: ") + files.join(u' ');
         }},
        {"the set-aside folder as a link", true,
         [](OwnServer &server, const QString &outside) {
             // A file of the storage's own form that no row names, which the start sets aside.
             return plant(server.attachmentsDir() + QLatin1Char('/') + attachmentPlace(77), "unnamed")
                 && QDir().mkpath(outside) && link(outside, server.attachmentsDir() + QStringLiteral("/set-aside"));
         },
         [](OwnServer &, const QString &outside) {
             const QStringList files = filesIn(outside);
             return files.isEmpty() ? QString() : QStringLiteral("moved out: ") + files.join(u' ');
         }},
        {"the attachments folder linked to another account's folder", true,
         [](OwnServer &server, const QString &outside) {
             return plant(outside + QLatin1Char('/') + attachmentPlace(77), "theirs") && giveToNobody(outside)
                 && QDir(server.attachmentsDir()).removeRecursively() && link(outside, server.attachmentsDir());
         },
         [](OwnServer &, const QString &outside) {
             const QStringList files = filesIn(outside);
             return files == QStringList{attachmentPlace(77)} ? QString() : QStringLiteral("now: ") + files.join(u' ');
         }},
        {"a link in staging named like a waiting row's id", true,
         [&](OwnServer &server, const QString &outside) {
             const QByteArray secret(64, 's');
             if (!server.start())
                 return false;
             const qint64 attachmentId = postMismatchedFile(server, secret);
             waitingId = attachmentId;
             if (attachmentId <= 0 || !server.stop())
                 return false;
             return plant(outside + QStringLiteral("/secret"), secret, 0600)
                 && QFile::remove(server.attachmentsDir() + QLatin1Char('/') + attachmentPlace(attachmentId))
                 && link(outside + QStringLiteral("/secret"),
                         server.attachmentsDir() + QStringLiteral("/staging/") + QString::number(attachmentId));
         },
         [&](OwnServer &server, const QString &outside) {
             const QString placed = server.attachmentsDir() + QLatin1Char('/') + attachmentPlace(waitingId);
             if (QFileInfo(placed).isSymLink())
                 return QStringLiteral("the link was put in place");
             return filesIn(outside) == QStringList{QStringLiteral("secret")}
                 ? QString()
                 : QStringLiteral("the outside file moved");
         }},
    };
    for (const LinkCase &each : cases) {
        SCOPED_TRACE(each.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        OwnServer server(dir.filePath(QStringLiteral("storage")));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        if (each.needsDatabase) {
            ASSERT_TRUE(server.start()) << server.output().toStdString();
            ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
            ASSERT_TRUE(QDir().mkpath(server.attachmentsDir()));
        }
        ASSERT_TRUE(each.setUp(server, outside));
        const bool started = server.start();
        const QString wrong = each.wrongAfterStart(server, outside);
        ASSERT_TRUE(started) << server.output().toStdString();
        EXPECT_EQ(wrong, QString()) << server.output().toStdString();
        EXPECT_TRUE(server.stop()) << server.lastOutput().toStdString();
    }
}

} // namespace
} // namespace e2e_storage_access
