/*
 * Checks ZipUtil::extractToMemory against archives made by outside tools: python's zipfile for
 * ordinary entries and the zip command for an encrypted one. Each test brings the archive into
 * memory as a byte array, extracts it into a map and compares names and contents, or expects false
 * together with a logged cause. The tests therefore need /usr/bin/python3 and a zip program on the
 * machine.
 */
#include "zip_util.h"

#include "log_capture.h"
#include "test_timing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds an archive with python's zipfile from (name, content, compression) items.
QByteArray makeArchive(const QString& items)
{
    // The directory and the archive in it vanish when the function returns, so the caller gets the
    // bytes rather than a path.
    QTemporaryDir dir;
    // The items are pasted in as Python source, so a backslash is escaped once for C++ and once
    // for Python: four in the test's literal become one in the entry name. The method numbers are
    // zipfile's own: 0 stored, 8 deflated, 12 bzip2.
    const QString script = QStringLiteral(
                               "import zipfile, sys\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                               "    for name, data, method in %1:\n"
                               "        info = zipfile.ZipInfo(name)\n"
                               "        info.compress_type = method\n"
                               "        if name.endswith('/'):\n"
                               "            info.external_attr = (0o40755 << 16) | 0x10\n"
                               "        z.writestr(info, data)\n")
                               .arg(items);
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // A timeout, a failed start or a script error all give an empty array, which callers can tell
    // from an archive, as even one without entries has an end record.
    if (!python.waitForFinished(waitCeilingMs(30000)) || python.exitCode() != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

TEST(ZipUtil, ExtractsFilesSkipsDirectoriesAndTurnsBackslashes)
{
    const QByteArray archive = makeArchive(QStringLiteral(
        "[('dir/', b'', 0), ('dir/a.txt', b'alpha' * 1000, 8), ('b\\\\c.txt', b'beta', 0), ('empty', b'', 8),"
        " ('/lead.txt', b'kept as stored', 12), ('dir/a.txt', b'later one wins', 0)]"));
    ASSERT_FALSE(archive.isEmpty());
    QMap<QString, QByteArray> files;
    ASSERT_TRUE(ZipUtil::extractToMemory(archive, &files));
    // QMap returns its keys sorted, so '/' comes before the letters whatever the order in the
    // archive. The five file entries give four keys, because dir/a.txt occurs twice and the later
    // content replaces the earlier.
    EXPECT_EQ(files.keys(), QStringList({QStringLiteral("/lead.txt"), QStringLiteral("b/c.txt"),
                                         QStringLiteral("dir/a.txt"), QStringLiteral("empty")}));
    EXPECT_EQ(files.value(QStringLiteral("dir/a.txt")), QByteArray("later one wins"));
    EXPECT_EQ(files.value(QStringLiteral("b/c.txt")), QByteArray("beta"));
    EXPECT_EQ(files.value(QStringLiteral("/lead.txt")), QByteArray("kept as stored"));
    // value() also returns an empty array for a missing key, so the presence of the key is checked
    // separately.
    EXPECT_TRUE(files.contains(QStringLiteral("empty")));
    EXPECT_TRUE(files.value(QStringLiteral("empty")).isEmpty());
}

TEST(ZipUtil, StoredDeflatedAndBzip2EntriesComeBackByteForByte)
{
    // Each entry holds every byte value 300 times over, 76,800 bytes, so zero bytes and bytes
    // above 127 are covered under all three methods.
    const QByteArray archive = makeArchive(QStringLiteral(
        "[('s', bytes(range(256)) * 300, 0), ('d', bytes(range(256)) * 300, 8), ('b', bytes(range(256)) * 300, 12)]"));
    QMap<QString, QByteArray> files;
    ASSERT_TRUE(ZipUtil::extractToMemory(archive, &files));
    QByteArray expected;
    for (int i = 0; i < 300; ++i) {
        for (int b = 0; b < 256; ++b)
            expected.append(static_cast<char>(b));
    }
    for (const char* name : {"s", "d", "b"})
        EXPECT_EQ(files.value(QString::fromLatin1(name)), expected) << name;
}

TEST(ZipUtil, FailuresLeaveTheMapAndLogTheCause)
{
    QByteArray corrupted = makeArchive(QStringLiteral("[('a.txt', b'checked content', 0)]"));
    ASSERT_FALSE(corrupted.isEmpty());
    // In the ZIP format the CRC starts at offset 14 of the local header and at offset 16 of the
    // central directory record, whose signature is PK 01 02. Both copies get the same flipped bit,
    // so they still agree with each other and only the check against the content can fail.
    corrupted[14] = static_cast<char>(corrupted[14] ^ 1);
    corrupted[corrupted.indexOf("PK\x01\x02") + 16] = corrupted[14];

    const QList<QByteArray> bad = {QByteArray(), QByteArray("no zip archive at all"), corrupted};
    for (const QByteArray& data : bad) {
        LogCapture log;
        // The map starts with an entry of its own, so a failed call that cleared or replaced it
        // would show.
        QMap<QString, QByteArray> files{{QStringLiteral("old"), QByteArray("kept")}};
        EXPECT_FALSE(ZipUtil::extractToMemory(data, &files));
        EXPECT_EQ(files.size(), 1);
        EXPECT_EQ(files.value(QStringLiteral("old")), QByteArray("kept"));
        EXPECT_TRUE(log.contains(QStringLiteral("Cannot open zip archive:")));
    }
    // The corrupted archive is run again alone to pin down the cause, since the loop checks only
    // the prefix common to all three failures.
    LogCapture log;
    QMap<QString, QByteArray> files;
    EXPECT_FALSE(ZipUtil::extractToMemory(corrupted, &files));
    EXPECT_TRUE(log.contains(QStringLiteral("Crc is mismatched.")));
}

TEST(ZipUtil, EncryptedEntryFailsWithoutPassword)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("top secret");
    plain.close();
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pw"),
                                      QStringLiteral("e.zip"), QStringLiteral("secret.txt")});
    ASSERT_TRUE(zip.waitForFinished(waitCeilingMs(30000)));
    ASSERT_EQ(zip.exitCode(), 0);
    QFile archive(dir.filePath(QStringLiteral("e.zip")));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    LogCapture log;
    QMap<QString, QByteArray> files;
    EXPECT_FALSE(ZipUtil::extractToMemory(archive.readAll(), &files));
    EXPECT_TRUE(log.contains(QStringLiteral("An incorrect password set for the file being decrypted.")));
}

} // namespace
