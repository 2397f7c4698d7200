/*
 * Runs the reader over archives that zip, 7z and Python's zipfile build, and over copies of them
 * with patched bytes. SetUpTestSuite makes the sources and the archives once, in one temporary
 * directory that the tests share and only read from. A test loads an archive into a string,
 * patches that string if it needs damage, and passes it to extractAll or extractError, or attaches
 * it to a ZipMemoryDevice when it needs the reader itself. The split archive is opened from disk
 * instead, because its data lies in several files.
 */
#include "zip_test_support.h"

#include "zip_disk_device.h"
#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_memory_device.h"
#include "zip_platform.h"
#include "zip_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace zip_test;

namespace {

// Archives made by real tools (Info-ZIP zip, 7z, python's zipfile) from the same source files.
class ZipCorpus : public ::testing::Test
{
protected:
    // The sources must exist before the tools run, and the tests later compare extracted data with
    // these same files. A failed ASSERT_TRUE leaves this function at once, so the archives after
    // it are not made.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<TempDir>();
        writeFile(dir->file("text.txt"), textBytes(200000));
        writeFile(dir->file("random.bin"), patternBytes(100000, 7));
        writeFile(dir->file("empty.txt"), "");
        writeFile(dir->file("big.bin"), patternBytes(300000, 11));
        // Each command gets a shell of its own, so the change of directory has to be part of every
        // command.
        const std::string cd = "cd '" + dir->path() + "' && ";
        const std::string files = " text.txt random.bin empty.txt";
        ASSERT_TRUE(run(cd + "zip -q -X -0 stored.zip" + files));
        ASSERT_TRUE(run(cd + "zip -q -X -9 deflate.zip" + files));
        ASSERT_TRUE(run(cd + "zip -q -X -Z bzip2 bzip2.zip" + files));
        ASSERT_TRUE(run(cd + "zip -q -X -e -P secret traditional.zip" + files));
        ASSERT_TRUE(run(cd + "zip -q -X -fz zip64.zip" + files));
        // big.bin holds 300000 pseudorandom bytes that hardly shrink, so with 64 KiB (65536 bytes)
        // per volume its data needs at least five files.
        ASSERT_TRUE(run(cd + "zip -q -X -s 64k split.zip big.bin text.txt"));
        ASSERT_TRUE(run(cd + "7z a -tzip -mem=AES256 -psecret aes.zip" + files));
        ASSERT_TRUE(run(cd + "7z a -tzip -mm=BZip2 bzip2-7z.zip" + files));
        // The raw literal hands the backslash escapes to Python unchanged. Python would mark a
        // non-ASCII name as UTF-8, so the OEM name is written as Xber.txt and its first byte
        // replaced afterwards; the length stays the same, which keeps the offsets in the archive
        // valid. The hand-made extra fields hold a version byte, the CRC of the raw name and a
        // UTF-8 name: for the 9 bytes of the first one the size is 5 + 9 = 14. The entry kept.txt
        // gets a CRC that does not match its name.
        ASSERT_TRUE(runPython(*dir, R"PY(
import struct, zipfile, zlib
data = open('text.txt', 'rb').read()
with zipfile.ZipFile('py-zip64.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('text.txt', 'w', force_zip64=True) as f:
        f.write(data)
with zipfile.ZipFile('names.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    d = zipfile.ZipInfo('dir/')
    d.external_attr = (0o40755 << 16) | 0x10
    z.writestr(d, b'')
    z.writestr('dir/a.txt', b'alpha')
    z.writestr('b\\c.txt', b'beta')
    z.writestr('gr\u00fc\u00dfe/\u65e5\u672c.txt', b'utf8')
    z.writestr('zero-deflated.txt', b'')
    z.writestr('zero-stored.txt', b'', compress_type=zipfile.ZIP_STORED)
    dos = zipfile.ZipInfo('Xber.txt')
    dos.create_system = 0
    z.writestr(dos, b'oem')
    raw = b'plain.txt'
    uni = zipfile.ZipInfo('plain.txt')
    name = '\u00fcn\u00ef.txt'.encode()
    uni.extra = struct.pack('<HHBI', 0x7075, 5 + len(name), 1, zlib.crc32(raw)) + name
    z.writestr(uni, b'unicode path')
    sep = zipfile.ZipInfo('sep.txt')
    name2 = 'uni\\sep.txt'.encode()
    sep.extra = struct.pack('<HHBI', 0x7075, 5 + len(name2), 1, zlib.crc32(b'sep.txt')) + name2
    z.writestr(sep, b'separator in a unicode path')
    bad = zipfile.ZipInfo('kept.txt')
    bad.extra = struct.pack('<HHBI', 0x7075, 5 + len(name), 1, 12345) + name
    z.writestr(bad, b'crc of the raw name does not match')
blob = open('names.zip', 'rb').read().replace(b'Xber.txt', b'\x81ber.txt')
open('names.zip', 'wb').write(blob)
with zipfile.ZipFile('comment.zip', 'w') as z:
    z.writestr('a.txt', b'commented')
    z.comment = b'c' * 65535
with zipfile.ZipFile('two.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('one.txt', b'first entry')
    z.writestr('two.txt', b'second entry')
with zipfile.ZipFile('dirs.zip', 'w') as z:
    unix = zipfile.ZipInfo('only/')
    unix.external_attr = 0o40755 << 16
    z.writestr(unix, b'')
    dos = zipfile.ZipInfo('only/deeper/')
    dos.create_system = 0
    dos.external_attr = 0
    z.writestr(dos, b'')
)PY"));
    }
    static void TearDownTestSuite() { dir.reset(); }

    static std::string archive(const std::string& name) { return readFile(dir->file(name)); }
    static std::string source(const std::string& name) { return readFile(dir->file(name)); }

    // Entries with equal names collapse into one and the later one wins, so the size of the map
    // counts distinct names.
    static std::map<std::wstring, Entry> byName(const std::vector<Entry>& entries)
    {
        std::map<std::wstring, Entry> map;
        for (const Entry& entry : entries)
            map[entry.name] = entry;
        return map;
    }

    // Held by pointer so that TearDownTestSuite can delete the directory at a known time, rather
    // than when static objects are destroyed.
    static std::unique_ptr<TempDir> dir;
};

std::unique_ptr<TempDir> ZipCorpus::dir;

TEST_F(ZipCorpus, EveryMethodExtractsByteForByte)
{
    struct Case {
        const char* archive;
        int method;
        const char* password;
    };
    // Methods 0, 8 and 12 are stored, deflate and bzip2. With -1 the method is not checked, and an
    // empty password means that extractAll sets none.
    const Case cases[] = {
        {"stored.zip", 0, ""},           {"deflate.zip", 8, ""},       {"bzip2.zip", 12, ""},
        {"bzip2-7z.zip", 12, ""},        {"zip64.zip", 8, ""},         {"traditional.zip", -1, "secret"},
        {"aes.zip", -1, "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const auto entries = byName(extractAll(archive(c.archive), c.password));
        ASSERT_EQ(entries.size(), 3u);
        for (const char* name : {"text.txt", "random.bin", "empty.txt"}) {
            SCOPED_TRACE(name);
            // The names are plain ASCII, so widening them character by character gives the right
            // wide string.
            const std::wstring wide(name, name + std::char_traits<char>::length(name));
            // Stops here when the name is missing, because at() below would throw.
            ASSERT_TRUE(entries.count(wide));
            EXPECT_TRUE(entries.at(wide).extracted);
            EXPECT_EQ(entries.at(wide).content, source(name));
        }
        if (c.method >= 0) {
            const std::string bytes = archive(c.archive);
            ZipMemoryDevice file;
            // attach takes a mutable pointer, hence the cast. The string is declared before the
            // device and the reader, so it is destroyed after both.
            file.attach(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), bytes.size(), 0);
            ZipReader reader;
            ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
            for (size_t i = 0; i < reader.entryCount(); ++i) {
                // Only text.txt is sure to use the archive's method: a tool may store random or
                // empty data when compression gains nothing.
                if (reader.fileHeader(i)->fileName() == L"text.txt") {
                    EXPECT_EQ(reader.fileHeader(i)->method(), c.method);
                }
            }
        }
    }
}

// force_zip64 makes Python write ZIP64 sizes in the local header although 200000 bytes would fit
// into 32 bits, so the reader has to take them from the extra field.
TEST_F(ZipCorpus, PythonZip64EntryExtracts)
{
    const auto entries = extractAll(archive("py-zip64.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].extracted);
    EXPECT_EQ(entries[0].content, source("text.txt"));
}

TEST_F(ZipCorpus, EncryptedEntriesNeedTheRightPassword)
{
    // The traditional encryption checks a password against one byte of an entry's random header, so one wrong
    // password in 256 passes that check and fails only on the data. Of three wrong ones, two or more are refused
    // as such (all but once in 20,000 runs), and none extracts.
    for (const char* name : {"traditional.zip", "aes.zip"}) {
        SCOPED_TRACE(name);
        int refusedAsBadPassword = 0;
        // The empty string covers an archive opened with no password at all, since extractAll then
        // skips setPassword.
        for (const char* wrong : {"", "wrong password", "another wrong one"}) {
            const int error = extractError(archive(name), wrong);
            EXPECT_NE(error, 0) << wrong;
            refusedAsBadPassword += error == ZipError::BadPassword ? 1 : 0;
        }
        EXPECT_GE(refusedAsBadPassword, 2);
        EXPECT_EQ(extractError(archive(name), "secret"), 0);
    }
    const std::string bytes = archive("aes.zip");
    ZipMemoryDevice file;
    file.attach(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), bytes.size(), 0);
    ZipReader reader;
    ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
    ZipEntryHeader* header = reader.fileHeader(0);
    EXPECT_EQ(header->encryptionMethod(), ZipEntryHeader::EncryptionAes256);
    // AES entries carry 99 in the method field of their headers and keep the real compression
    // method in an extra field; the reader has to report the real one.
    EXPECT_NE(header->method(), 99);
}

// Changes one bit of the authentication code and leaves the encrypted data as it was, so the
// password is still accepted and only the final comparison can fail.
TEST_F(ZipCorpus, AesAuthenticationCodeMismatchIsReported)
{
    std::string bytes = archive("aes.zip");
    ZipMemoryDevice file;
    file.attach(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0);
    size_t codeEnd = 0;
    {
        ZipReader reader;
        ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
        reader.setPassword("secret");
        ZipEntryHeader* header = reader.fileHeader(0);
        ZipMemoryDevice out;
        ASSERT_TRUE(reader.extractFile(0, out, true, 65536));
        // The compressed size of an AES entry includes the authentication code at its end, so this
        // sum is the offset just past the code and codeEnd - 1 is its last byte.
        codeEnd = header->localHeaderOffset() + header->localHeaderSize() + header->compressedSize();
    }
    bytes[codeEnd - 1] ^= 0x01;
    EXPECT_EQ(extractError(bytes, "secret"), ZipError::BadAuthCode);
}

TEST_F(ZipCorpus, SplitArchiveReadsAcrossVolumes)
{
    const std::string firstVolume = dir->file("split.z01");
    // Makes sure that the tool really split the archive; with a single file the test would pass
    // without ever changing volumes.
    ASSERT_EQ(zipFileExists(std::wstring(firstVolume.begin(), firstVolume.end())), 1);
    const std::string lastVolume = dir->file("split.zip");
    const std::wstring path(lastVolume.begin(), lastVolume.end());
    // The reader is given the last volume, which holds the central directory, and has to find
    // split.z01 and the following ones from its name.
    ZipDiskDevice file(path.c_str(), ZipDevice::ReadOnly | ZipDevice::ShareDenyWrite);
    ZipReader reader;
    ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
    EXPECT_TRUE(reader.store().isSplit());
    std::map<std::wstring, std::string> contents;
    for (size_t i = 0; i < reader.entryCount(); ++i) {
        ZipMemoryDevice out;
        ASSERT_TRUE(reader.extractFile(i, out, true, 65536));
        std::string content(out.length(), '\0');
        // Nothing here seeks back first, so the comparisons below hold only if extractFile leaves
        // the output positioned at its start.
        out.read(content.data(), static_cast<unsigned>(content.size()));
        contents[reader.fileHeader(i)->fileName()] = content;
    }
    EXPECT_EQ(contents[L"big.bin"], source("big.bin"));
    EXPECT_EQ(contents[L"text.txt"], source("text.txt"));
}

// The lookups by at() are checks too: a name decoded differently is not in the map, and the
// exception fails the test.
TEST_F(ZipCorpus, NamesDirectoriesAndCodePages)
{
    const auto entries = byName(extractAll(archive("names.zip")));
    ASSERT_TRUE(entries.count(L"dir/"));
    EXPECT_TRUE(entries.at(L"dir/").directory);
    EXPECT_EQ(entries.at(L"dir/a.txt").content, "alpha");
    // Backslashes are separators here as well.
    ASSERT_TRUE(entries.count(L"b/c.txt"));
    EXPECT_EQ(entries.at(L"b/c.txt").content, "beta");
    EXPECT_EQ(entries.at(L"gr\u00fc\u00dfe/\u65e5\u672c.txt").content, "utf8");
    // An MS-DOS entry without the UTF-8 flag is in the OEM code page.
    EXPECT_EQ(entries.at(L"\u00fcber.txt").content, "oem");
    // The entry kept.txt offers this same Unicode name with a wrong CRC. If the reader accepted
    // it, that later entry would replace this one in the map and the content would differ.
    EXPECT_EQ(entries.at(L"\u00fcn\u00ef.txt").content, "unicode path");
    EXPECT_EQ(entries.at(L"kept.txt").content, "crc of the raw name does not match");
    EXPECT_EQ(entries.at(L"uni/sep.txt").content, "separator in a unicode path");
    for (const wchar_t* empty : {L"zero-deflated.txt", L"zero-stored.txt"}) {
        EXPECT_TRUE(entries.at(empty).extracted);
        EXPECT_TRUE(entries.at(empty).content.empty());
    }
}

// The first entry has a Unix directory mode. The script gives the second no directory attribute,
// so only the slash at the end of its name marks it.
TEST_F(ZipCorpus, OnlyDirectoriesGiveNoFiles)
{
    const auto entries = extractAll(archive("dirs.zip"));
    ASSERT_EQ(entries.size(), 2u);
    for (const Entry& entry : entries)
        EXPECT_TRUE(entry.directory);
}

TEST_F(ZipCorpus, PrependedDataAndLongestComment)
{
    // The 1000 bytes in front shift the whole archive, so each offset stored in it is 1000 too
    // small and the reader has to work out the difference.
    const std::string stub = patternBytes(1000, 3);
    const auto entries = byName(extractAll(stub + archive("deflate.zip")));
    EXPECT_EQ(entries.at(L"text.txt").content, source("text.txt"));
    EXPECT_EQ(entries.at(L"random.bin").content, source("random.bin"));

    // With a comment of 65535 bytes, the most a 16-bit length allows, the 22-byte end record
    // starts 65557 bytes before the end. The 70000 bytes added in the next check push it beyond
    // that.
    EXPECT_EQ(extractAll(archive("comment.zip")).at(0).content, "commented");
    // An end record further from the end than the longest comment allows is not found.
    EXPECT_EQ(extractError(archive("deflate.zip") + std::string(70000, 'x')), ZipError::CentralDirNotFound);
}

TEST_F(ZipCorpus, DamagedArchivesThrowTheirCodes)
{
    const std::string two = archive("two.zip");
    const size_t firstCentral = two.find("PK\x01\x02");
    // The search starts 4 bytes further on, past the signature already found.
    const size_t secondCentral = two.find("PK\x01\x02", firstCentral + 4);
    ASSERT_NE(secondCentral, std::string::npos);
    // Returns a changed copy with the value written in little-endian order; two itself stays
    // intact, so le32 keeps reading the original values.
    auto patched = [&](size_t at, uint32_t value) {
        std::string copy = two;
        for (int i = 0; i < 4; ++i)
            copy[at + i] = static_cast<char>(value >> (8 * i));
        return copy;
    };
    auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(two[at + i]);
        return v;
    };

    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // The CRC is at offset 14 of a local header and at 16 of a central one. Changed in both, the
    // headers agree and the data check fails; changed in the local header alone, the mismatch
    // between the headers is reported first.
    std::string crcBoth = patched(14, le32(14) ^ 1);
    for (int i = 0; i < 4; ++i)
        crcBoth[firstCentral + 16 + i] = crcBoth[14 + i];
    // Raises the uncompressed size of the first entry from 11 to 16 in both headers, while the
    // compressed size stays 11. Stored data needs the two to be equal.
    std::string longerStored = patched(22, le32(22) + 5);
    for (int i = 0; i < 4; ++i)
        longerStored[firstCentral + 24 + i] = longerStored[22 + i];
    // A ZIP64 end record that declares 2^60 entries in a directory of 2^60 bytes, in 96 bytes of archive.
    std::string hugeDirectory;
    // Appends the low bytes of the value, lowest first: put(45, 2) adds 0x2D and 0x00.
    auto put = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            hugeDirectory += static_cast<char>(value >> (8 * i));
    };
    hugeDirectory += "PK\x06\x06";
    // The size of the ZIP64 end record leaves out its signature and this field itself: 56 - 12 =
    // 44.
    put(44, 8);
    put(45, 2);
    put(45, 2);
    put(0, 4);
    put(0, 4);
    put(uint64_t(1) << 60, 8);
    put(uint64_t(1) << 60, 8);
    put(uint64_t(1) << 60, 8);
    put(0, 8);
    hugeDirectory += "PK\x06\x07";
    put(0, 4);
    // The locator points to the ZIP64 end record at offset 0, the start of this string.
    put(0, 8);
    put(1, 4);
    hugeDirectory += "PK\x05\x06";
    // Fields filled with ones tell the reader to take the values from the ZIP64 record.
    put(0xFFFF, 2);
    put(0xFFFF, 2);
    put(0xFFFF, 2);
    put(0xFFFF, 2);
    put(0xFFFFFFFF, 4);
    put(0xFFFFFFFF, 4);
    put(0, 2);
    // two.zip has no comment, so its last 22 bytes are the end record. Cutting 10 of them leaves
    // the signature to be found but the record incomplete; cutting all 22 leaves nothing to find.
    // In the case with a repeated offset, the second directory entry points to the first entry's
    // local header.
    const Case cases[] = {
        {"empty", "", ZipError::CentralDirNotFound},
        {"no archive", "just some text that is no zip archive", ZipError::CentralDirNotFound},
        {"end record cut short", two.substr(0, two.size() - 10), ZipError::BadZipFile},
        {"end record cut off", two.substr(0, two.size() - 22), ZipError::CentralDirNotFound},
        {"crc in both headers", crcBoth, ZipError::BadCrc},
        {"local crc differs", patched(14, le32(14) ^ 1), ZipError::BadZipFile},
        {"same local offset twice", patched(secondCentral + 42, le32(firstCentral + 42)), ZipError::BadZipFile},
        {"stored size beyond data", longerStored, ZipError::BadZipFile},
        {"directory larger than the archive", hugeDirectory, ZipError::BadZipFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extractError(c.bytes), c.code);
    }
}

TEST_F(ZipCorpus, TruncatedDeflateStreamFailsWithoutHanging)
{
    const std::string bytes = archive("deflate.zip");
    ZipMemoryDevice file;
    std::string copy = bytes;
    file.attach(reinterpret_cast<uint8_t*>(copy.data()), copy.size(), 0);
    ZipReader reader;
    ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
    ZipEntryHeader* header = nullptr;
    for (size_t i = 0; i < reader.entryCount(); ++i) {
        if (reader.fileHeader(i)->fileName() == L"text.txt")
            header = reader.fileHeader(i);
    }
    ASSERT_NE(header, nullptr);
    // One byte less of compressed data, in both headers.
    const uint32_t shorter = static_cast<uint32_t>(header->compressedSize() - 1);
    const size_t local = header->localHeaderOffset();
    size_t central = copy.find("PK\x01\x02");
    // A central header has 46 fixed bytes before the name, so this skips the headers of other
    // entries and chance matches in compressed data.
    while (central != std::string::npos && copy.compare(central + 46, 8, "text.txt") != 0)
        central = copy.find("PK\x01\x02", central + 4);
    ASSERT_NE(central, std::string::npos);
    // The compressed size is at offset 18 of a local header and at 20 of a central one. No byte is
    // removed, so other offsets stay valid.
    for (size_t at : {local + 18, central + 20}) {
        for (int i = 0; i < 4; ++i)
            copy[at + i] = static_cast<char>(shorter >> (8 * i));
    }
    const int code = extractError(copy);
    // The damage may show in the inflater or in a check of the sizes, so both codes are accepted.
    EXPECT_TRUE(code == ZipError::ZlibBufferError || code == ZipError::BadZipFile) << code;
}

// Calls that cannot be served return null or false instead of throwing, and leave the reader
// usable: open succeeds after a refused mode, and the extractions write nothing.
TEST_F(ZipCorpus, RefusalsAreNotErrors)
{
    const std::string bytes = archive("names.zip");
    ZipMemoryDevice file;
    file.attach(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), bytes.size(), 0);
    ZipReader reader;
    EXPECT_EQ(reader.fileHeader(0), nullptr);
    EXPECT_FALSE(reader.open(file, 2, false));
    ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
    EXPECT_FALSE(reader.open(file, ZipReader::Open, false));
    EXPECT_EQ(reader.fileHeader(reader.entryCount()), nullptr);

    ZipMemoryDevice out;
    size_t directory = SIZE_MAX;
    for (size_t i = 0; i < reader.entryCount(); ++i) {
        if (reader.fileHeader(i)->isDirectory())
            directory = i;
    }
    ASSERT_NE(directory, SIZE_MAX);
    EXPECT_FALSE(reader.extractFile(directory, out, true, 65536));
    // Takes an index that is not the directory just refused: 1 if that was entry 0, otherwise 0.
    // What remains to cause the refusal is the last argument, 0.
    EXPECT_FALSE(reader.extractFile(directory == 0 ? 1 : 0, out, true, 0));
    EXPECT_FALSE(reader.extractFile(reader.entryCount(), out, true, 65536));
    EXPECT_EQ(out.length(), 0u);
}

TEST_F(ZipCorpus, ExtractionGoesOnAfterAFailedEntry)
{
    std::string bytes = archive("two.zip");
    // The first local header is at offset 0. The same bit is flipped in both headers, so they
    // agree and the error comes only after the data has been extracted.
    bytes[14] ^= 1;
    const size_t central = bytes.find("PK\x01\x02");
    bytes[central + 16] ^= 1;
    ZipMemoryDevice file;
    file.attach(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0);
    ZipReader reader;
    ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
    ZipMemoryDevice first;
    try {
        reader.extractFile(0, first, true, 65536);
        FAIL() << "no CRC error";
    } catch (const ZipError& error) {
        EXPECT_EQ(error.cause(), ZipError::BadCrc);
    }
    // The data was written before the check failed.
    EXPECT_EQ(first.length(), 11u);
    // The same reader goes on with the next entry, which shows that the exception did not leave it
    // stuck in the first one. "second entry" has 12 bytes.
    ZipMemoryDevice second;
    EXPECT_TRUE(reader.extractFile(1, second, true, 65536));
    EXPECT_EQ(second.length(), 12u);
}

} // namespace
