/*
 * Builds one-entry ZIP archives byte by byte in memory and checks how the reader takes well-formed
 * and damaged extra fields. Small helpers encode little-endian integers and extra records, and
 * OneEntry lays out a complete archive around them. Each test walks a table of cases, puts the
 * case's records into the central or local header and compares the outcome of opening and
 * extracting. The rest of the archive stays consistent, so a differing result points to the extra
 * field.
 */
#include "zip_test_support.h"

#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_memory_device.h"
#include "zip_reader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>

using namespace zip_test;

namespace {

void put(std::string& bytes, uint64_t value, int size)
{
    // The lowest byte goes first and bytes beyond size are dropped: 0x5A21 in 2 bytes becomes 21
    // 5A.
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i));
}

// One extra record whose size field says declaredSize, whatever data follows it.
std::string record(uint16_t id, const std::string& data, int declaredSize = -1)
{
    std::string bytes;
    put(bytes, id, 2);
    // A negative declaredSize stands for the true size. With "abc" and 10, the field says 0A 00
    // while 3 bytes follow.
    put(bytes, declaredSize < 0 ? data.size() : static_cast<uint64_t>(declaredSize), 2);
    return bytes + data;
}

std::string le(uint64_t value, int size)
{
    std::string bytes;
    put(bytes, value, size);
    return bytes;
}

uint32_t crcOf(const std::string& bytes)
{
    return static_cast<uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// A one-entry archive with a stored Unix entry, its extra fields given as they are to be stored. The local header
// always carries the real 32-bit sizes; the central one can hold the ZIP64 marker in place of either size.
struct OneEntry
{
    std::string name = "a.txt";
    std::string content = "the stored content";
    std::string centralExtra;
    std::string localExtra;
    // A marker needs its real value in centralExtra; archive does not add the record by itself.
    bool uncompressedMarker = false;
    bool compressedMarker = false;

    // Appends the local header, the data, the central directory and the end record in that order.
    // Offsets are read from the length built so far, so moving a part changes what they point to.
    std::string archive() const
    {
        const uint32_t crc = crcOf(content);
        std::string bytes = "PK\x03\x04";
        put(bytes, 20, 2);
        put(bytes, 0, 2);
        // Method 0 means stored, which is why the compressed and uncompressed sizes below are both
        // the content's length.
        put(bytes, 0, 2);
        put(bytes, 0x6000, 2);
        put(bytes, 0x5A21, 2);
        put(bytes, crc, 4);
        put(bytes, content.size(), 4);
        put(bytes, content.size(), 4);
        put(bytes, name.size(), 2);
        put(bytes, localExtra.size(), 2);
        bytes += name + localExtra + content;

        const size_t centralOffset = bytes.size();
        bytes += "PK\x01\x02";
        // The high byte 3 names Unix as the host system, which gives the mode in the external
        // attributes its meaning.
        put(bytes, (3 << 8) | 20, 2);
        put(bytes, 20, 2);
        put(bytes, 0, 2);
        put(bytes, 0, 2);
        put(bytes, 0x6000, 2);
        put(bytes, 0x5A21, 2);
        put(bytes, crc, 4);
        // The header has the compressed size first, whereas a ZIP64 record starts with the
        // uncompressed one.
        put(bytes, compressedMarker ? 0xFFFFFFFF : content.size(), 4);
        put(bytes, uncompressedMarker ? 0xFFFFFFFF : content.size(), 4);
        put(bytes, name.size(), 2);
        put(bytes, centralExtra.size(), 2);
        put(bytes, 0, 2);
        put(bytes, 0, 2);
        put(bytes, 0, 2);
        // The upper half of the external attributes holds the Unix mode, here a regular file with
        // rw-r--r--.
        put(bytes, 0100644u << 16, 4);
        // The local header's offset: the entry starts at the archive's first byte.
        put(bytes, 0, 4);
        bytes += name + centralExtra;

        // Measured before the end record's signature is added, as the size covers the central
        // directory alone.
        const size_t centralSize = bytes.size() - centralOffset;
        bytes += "PK\x05\x06";
        put(bytes, 0, 2);
        put(bytes, 0, 2);
        put(bytes, 1, 2);
        put(bytes, 1, 2);
        put(bytes, centralSize, 4);
        put(bytes, centralOffset, 4);
        put(bytes, 0, 2);
        return bytes;
    }
};

TEST(ZipExtraFieldTest, Zip64RecordMustHoldEveryMarkedValue)
{
    const OneEntry plain;
    const uint64_t size = plain.content.size();
    // A code of 0 means that extraction succeeds. The content has 18 bytes, so le(size, 8) is 12
    // followed by seven zero bytes. With both sizes marked, the first 8 bytes serve the
    // uncompressed size, and a record that ends there or after 7 more has no full value for the
    // compressed one.
    const struct
    {
        const char* what;
        bool uncompressedMarker;
        bool compressedMarker;
        std::string centralZip64;
        std::string localZip64;
        int code;
    } cases[] = {
        {"uncompressed size in 8 bytes", true, false, le(size, 8), "", 0},
        {"uncompressed size in 4 bytes", true, false, le(size, 4), "", ZipError::BadZipFile},
        {"empty record for the uncompressed size", true, false, "", "", ZipError::BadZipFile},
        {"both sizes in 16 bytes", true, true, le(size, 8) + le(size, 8), "", 0},
        {"both sizes marked, one in the record", true, true, le(size, 8), "", ZipError::BadZipFile},
        {"both sizes marked, 15 bytes", true, true, le(size, 8) + le(size, 7), "", ZipError::BadZipFile},
        // The local record always holds both sizes.
        {"local record of 16 bytes", true, false, le(size, 8), le(size, 8) + le(size, 8), 0},
        {"local record of 8 bytes", true, false, le(size, 8), le(size, 8), ZipError::BadZipFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneEntry entry;
        entry.uncompressedMarker = c.uncompressedMarker;
        entry.compressedMarker = c.compressedMarker;
        // The central record is written even without data, as the bytes 01 00 00 00, which the
        // empty-record case needs. For the local header an empty string means no record at all.
        entry.centralExtra = record(0x0001, c.centralZip64);
        if (!c.localZip64.empty())
            entry.localExtra = record(0x0001, c.localZip64);
        const std::string bytes = entry.archive();
        EXPECT_EQ(extractError(bytes), c.code);
        if (c.code == 0) {
            const auto entries = extractAll(bytes);
            // Stops the test here when the count differs, since the next lines index the first
            // entry.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_TRUE(entries[0].extracted);
            EXPECT_EQ(entries[0].content, entry.content);
        }
    }
}

TEST(ZipExtraFieldTest, RecordsMustFillTheFieldExactly)
{
    // A valid record of 6 bytes, 4 of header and 2 of data. Placed in front, it makes the reader
    // step over it before it meets the damaged one.
    const std::string other = record(0xCAFE, "xy");
    const struct
    {
        const char* what;
        std::string field;
        int code;
    } cases[] = {
        {"well-formed records", other + record(0xBEEF, "abc"), 0},
        {"last record claims 10 bytes, 3 remain", other + record(0xBEEF, "abc", 10), ZipError::BadZipFile},
        {"last record claims one byte more than remains", other + record(0xBEEF, "abc", 4), ZipError::BadZipFile},
        {"only record claims bytes, none remain", record(0xBEEF, "", 1), ZipError::BadZipFile},
        {"three bytes after the last record", other + "\x01\x02\x03", ZipError::BadZipFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same field is tried in either header while the other one stays empty.
        for (const bool local : {false, true}) {
            SCOPED_TRACE(local ? "local extra field" : "central extra field");
            OneEntry entry;
            (local ? entry.localExtra : entry.centralExtra) = c.field;
            // A bad central field fails the open, a bad local one the extraction; both as a damaged archive.
            EXPECT_EQ(extractError(entry.archive()), c.code);
        }
    }
}

TEST(ZipExtraFieldTest, UnicodePathNeedsANameByte)
{
    const OneEntry plain;
    // The record holds a version byte, the CRC of the name as stored in the header, then the
    // Unicode name. Five bytes thus end just before the name, and the sixth is its first byte.
    const std::string rawCrc = le(crcOf(plain.name), 4);
    const struct
    {
        const char* what;
        std::string data;
        std::wstring name;
        // The flag does not say that the name was replaced: with version 1 and a complete CRC it
        // is expected even where the CRC differs or no name follows, and the name stays a.txt.
        bool fromUnicodeExtra;
    } cases[] = {
        {"5 bytes: version 1, matching CRC, no name", "\x01" + rawCrc, L"a.txt", true},
        {"5 bytes: version 1, other CRC", "\x01" + le(crcOf("b.txt"), 4), L"a.txt", true},
        {"5 bytes: version 2", "\x02" + rawCrc, L"a.txt", false},
        {"4 bytes: version 1, CRC cut short", "\x01" + rawCrc.substr(0, 3), L"a.txt", false},
        {"6 bytes: one name byte", "\x01" + rawCrc + "b", L"b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneEntry entry;
        entry.centralExtra = record(0x7075, c.data);
        const std::string bytes = entry.archive();
        ZipMemoryDevice file;
        // attach takes a pointer to non-const bytes, hence the cast. The string is declared before
        // the device and the reader, so it outlives both.
        file.attach(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), bytes.size(), 0);
        ZipReader reader;
        // The header is fetched from the opened reader, so a failed open ends the test here.
        ASSERT_TRUE(reader.open(file, ZipReader::Open, false));
        ZipEntryHeader* header = reader.fileHeader(0);
        EXPECT_EQ(header->fileName(), c.name);
        EXPECT_EQ((header->stringFlags() & ZipEntryHeader::NameFromUnicodeExtra) != 0, c.fromUnicodeExtra);
        ZipMemoryDevice out;
        // The local header has no such record, and the entry must still extract in full whichever
        // name was chosen.
        EXPECT_TRUE(reader.extractFile(0, out, true, 65536));
        EXPECT_EQ(out.length(), entry.content.size());
    }
}

} // namespace
