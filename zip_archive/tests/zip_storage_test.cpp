/*
 * Tests the layers below the reader with small inputs made in place: the memory device, the volume
 * store, path splitting, volume names and error texts. No archive files are needed, because
 * StoreOnBytes puts a ZipVolumeStore on top of a string through a ZipMemoryDevice. Tests that
 * expect a failure pass the call to causeOf and compare the code it returns.
 */
#include "zip_error.h"
#include "zip_memory_device.h"
#include "zip_path_parts.h"
#include "zip_volume_namer.h"
#include "zip_volume_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

// Returns 0 when nothing is thrown. Exceptions other than ZipError pass through and fail the test.
int causeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ZipError& error) {
        return error.cause();
    }
    return 0;
}

TEST(ZipMemoryDevice, ReadsAttachedBytesWithinTheirLength)
{
    uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ZipMemoryDevice file;
    file.attach(bytes, sizeof bytes, 0);
    file.seek(4, ZipDevice::Begin);
    uint8_t out[16] = {};
    // From position 4, 6 of the 10 bytes are left. A read past the end returns what there is, and
    // then 0, without an error.
    EXPECT_EQ(file.read(out, 16), 6u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(file.read(out, 16), 0u);
    // Attached bytes can never grow: neither by writing nor by seeking past them.
    EXPECT_EQ(causeOf([&] { file.write("x", 1); }), ZipError::NotEnoughMemory);
    EXPECT_EQ(causeOf([&] { file.seek(100, ZipDevice::End); }), ZipError::NotEnoughMemory);
    EXPECT_EQ(causeOf([&] { file.seek(-1, ZipDevice::Begin); }), ZipError::NotEnoughMemory);
}

// The buffer size is a multiple of the step given to the constructor: 1 byte takes 1024, and 1025
// bytes take 2048.
TEST(ZipMemoryDevice, GrowsInStepsAndAtLeastDoubles)
{
    ZipMemoryDevice small(1024);
    small.write("a", 1);
    EXPECT_EQ(small.bufferSize(), 1024u);
    ZipMemoryDevice larger(1024);
    const std::string block(1025, 'b');
    larger.write(block.data(), static_cast<unsigned>(block.size()));
    EXPECT_EQ(larger.bufferSize(), 2048u);
    // Many small appends do not reallocate once per step.
    for (int i = 0; i < 100; ++i)
        larger.write(block.data(), static_cast<unsigned>(block.size()));
    EXPECT_EQ(larger.length(), 101u * 1025u);
    EXPECT_EQ(larger.bufferSize() % 1024, 0u);
    // Holding 101 * 1025 = 103525 bytes in steps alone would need just 104448. Doubling from 2048
    // arrives at 131072, which is the bound here.
    EXPECT_GE(larger.bufferSize(), 2 * 65536u);

    ZipMemoryDevice sparse(1024);
    sparse.write("abc", 3);
    // A device with its own buffer accepts a position past its end. That alone does not change the
    // length, and a read there returns 0.
    sparse.seek(100, ZipDevice::End);
    EXPECT_EQ(sparse.length(), 3u);
    char out[4];
    EXPECT_EQ(sparse.read(out, 4), 0u);
}

// The order of the members matters: the store uses the device and the device uses the string, and
// destruction runs in reverse, so nothing goes away while it is still in use.
struct StoreOnBytes
{
    explicit StoreOnBytes(std::string content) : bytes(std::move(content))
    {
        file.attach(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0);
        store.open(file, 1, false);
    }
    std::string bytes;
    ZipMemoryDevice file;
    ZipVolumeStore store;
};

TEST(ZipVolumeStore, SignatureSearchFindsTheLastOccurrence)
{
    const char signature[4] = {'P', 'K', 5, 6};
    // The array has no terminating zero, so the length has to be given.
    const std::string sig(signature, 4);
    struct Case {
        const char* what;
        std::string bytes;
        int64_t expected;
    };
    std::string straddling(70000, 'x');
    // Counted from the end in chunks of 32768 bytes, a chunk starts at 37232. The signature starts
    // at 37230, so two of its bytes lie on each side of that border.
    straddling.replace(70000 - 32768 - 2, 4, sig);
    const Case cases[] = {
        {"two signatures", "aa" + sig + "bbbb" + sig + "cc", 10},
        {"across two chunks", straddling, 70000 - 32768 - 2},
        {"signature at the very start", sig + std::string(10, 'y'), 0},
        {"shorter than a signature", "PK\5", -1},
        {"partial match then match", "PPK" + sig, 3},
        {"none", std::string(1000, 'P'), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreOnBytes s(c.bytes);
        // The depth is the 22-byte end record plus the longest comment, 65535. A result of -1
        // means not found.
        EXPECT_EQ(s.store.locateSignature(signature, 65557), c.expected);
    }
    // Here the signature is 70004 bytes from the end, deeper than the search may go.
    StoreOnBytes beyondDepth(sig + std::string(70000, 'z'));
    EXPECT_EQ(beyondDepth.store.locateSignature(signature, 65557), -1);
}

TEST(ZipVolumeStore, ShortReadOfAHeaderIsDamage)
{
    StoreOnBytes s(std::string(100, 'a'));
    // Only 10 bytes are left from here, so a read of 30 has to fail with either value of the flag.
    // Seeking again before each read keeps the checks independent of where a failed read stops.
    s.store.seek(90, ZipVolumeStore::FromBeginning);
    char buffer[30];
    EXPECT_EQ(causeOf([&] { s.store.read(buffer, 30, true); }), ZipError::BadZipFile);
    s.store.seek(90, ZipVolumeStore::FromBeginning);
    EXPECT_EQ(causeOf([&] { s.store.read(buffer, 30, false); }), ZipError::BadZipFile);
    s.store.seek(90, ZipVolumeStore::FromBeginning);
    EXPECT_EQ(s.store.read(buffer, 10, true), 10u);
    EXPECT_EQ(s.store.position(), 100u);
}

TEST(ZipVolumeStore, EndRecordOnDiskZeroLeavesTheArchiveWhole)
{
    StoreOnBytes s("data");
    s.store.setSegmentationMode(0);
    EXPECT_FALSE(s.store.isSegmented());
    EXPECT_EQ(s.store.currentVolume(), 0u);
}

TEST(ZipPathParts, SplitsPrefixesDrivesAndExtensions)
{
    struct Case {
        std::wstring path;
        std::wstring prefix, drive, directory, title, extension;
    };
    // The extension starts at the last dot, so data.tar.gz gives gz. The directory loses its final
    // separator unless it is the root. In the third case neither a drive nor UNC follows the
    // question mark, so there is no prefix, and the two leading backslashes come back as one
    // slash.
    const Case cases[] = {
        {L"\\\\?\\UNC\\server\\share\\dir\\file.txt", L"\\\\?\\UNC\\", L"", L"server\\share\\dir", L"file", L"txt"},
        {L"\\\\?\\c:\\x.zip", L"\\\\?\\", L"c:", L"", L"x", L"zip"},
        {L"\\\\?\\unx\\a.b", L"", L"", L"/?\\unx", L"a", L"b"},
        {L"\\\\server\\share\\a.zip", L"\\\\", L"", L"server\\share", L"a", L"zip"},
        {L"/var/backup/data.tar.gz", L"", L"", L"/var/backup", L"data.tar", L"gz"},
        {L"relative/name", L"", L"", L"relative", L"name", L""},
        {L"/root.zip", L"", L"", L"/", L"root", L"zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        ZipPathParts parts(c.path);
        EXPECT_EQ(parts.prefix(), c.prefix);
        EXPECT_EQ(parts.drive(), c.drive);
        EXPECT_EQ(parts.directory(), c.directory);
        EXPECT_EQ(parts.fileTitle(), c.title);
        EXPECT_EQ(parts.extension(), c.extension);
    }
    ZipPathParts parts(L"/tmp/a.zip");
    // An extension of dots alone counts as empty, and fullPath then leaves out the dot as well.
    parts.setExtension(L"...");
    EXPECT_EQ(parts.extension(), L"");
    EXPECT_EQ(parts.fullPath(), L"/tmp/a");
    // The root keeps its single slash when the path is put together again, and a bare name gets
    // the current directory in front.
    EXPECT_EQ(ZipPathParts(L"/root.zip").fullPath(), L"/root.zip");
    EXPECT_EQ(ZipPathParts(L"plain.zip").fullPath(), L"./plain.zip");
}

TEST(ZipVolumeNamer, NamesVolumesOfSplitArchives)
{
    ZipRegularVolumeNamer regular;
    regular.initialize(L"/backup/data.zip");
    // The number has at least two digits and grows when needed. For the last volume it is ignored
    // and the name keeps .zip.
    EXPECT_EQ(regular.volumeName(L"/backup/data.zip", 3, 0), L"/backup/data.z03");
    EXPECT_EQ(regular.volumeName(L"/backup/data.zip", 100, 0), L"/backup/data.z100");
    EXPECT_EQ(regular.volumeName(L"/backup/data.zip", 9, ZipVolumeNamer::LastVolume), L"/backup/data.zip");

    ZipBinaryVolumeNamer binary;
    // With ExistingArchive the number replaces the extension; otherwise it is appended to the full
    // name. It has at least three digits.
    EXPECT_EQ(binary.volumeName(L"/backup/data.zip", 7, ZipVolumeNamer::ExistingArchive), L"/backup/data.007");
    EXPECT_EQ(binary.volumeName(L"/backup/data.zip", 7, 0), L"/backup/data.zip.007");
    EXPECT_EQ(binary.volumeName(L"/backup/data.zip", 1000, 0), L"/backup/data.zip.1000");
    // Leading zeros do not make the number octal. An extension that is no number, or one too large
    // for 32 bits, gives 0.
    EXPECT_EQ(binary.volumeNumber(L"/backup/data.012"), 12u);
    EXPECT_EQ(binary.volumeNumber(L"/backup/data.zip"), 0u);
    EXPECT_EQ(binary.volumeNumber(L"/backup/data.99999999999"), 0u);
}

TEST(ZipError, DescribesItsCodes)
{
    // The text for FileError includes the system error from errno, so a value left by earlier code
    // would change the result.
    errno = 0;
    EXPECT_EQ(ZipError(ZipError::BadZipFile).errorText(), L"Damaged or not a zip file.");
    EXPECT_EQ(ZipError(ZipError::Generic).errorText(), L"Unspecified error");
    EXPECT_EQ(ZipError(31).errorText(), L"Unspecified error");
    EXPECT_EQ(ZipError(2).errorText(), L"No such file or directory.");
    EXPECT_EQ(ZipError(ZipError::FileError).errorText(), L"A file error occurred (Unspecified error).");
    errno = ENOENT;
    const std::wstring withSystem = ZipError(ZipError::FileError).errorText();
    errno = 0;
    // The system's wording can differ between platforms, so only the start is compared, and that
    // the brackets are not empty.
    EXPECT_EQ(withSystem.rfind(L"A file error occurred (", 0), 0u);
    EXPECT_NE(withSystem, L"A file error occurred ().");
    std::wstring text;
    // An unknown code returns false but still fills in the text.
    EXPECT_FALSE(ZipError::describeCode(501, text, true));
    EXPECT_EQ(text, L"Unspecified error");

    std::wstring longText;
    // Longer results are cut, not refused: of 9000 characters 7167 remain.
    formatWide(longText, L"%ls", std::wstring(9000, L'a').c_str());
    EXPECT_EQ(longText.size(), 7167u);
}

} // namespace
