// End to end, against the real program: the storage folder and every folder and file the server makes in it are
// its owner's alone, the company's files included; and a storage folder that an older version left readable to
// every account of the machine is made so at the next start, with one line that counts what was changed.
#include "e2e_fixture.h"
#include "e2e_post_file.h"
#include "own_server.h"


#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace client_server_protocol;

namespace e2e_storage_access {
namespace {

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

} // namespace
} // namespace e2e_storage_access
