/*
 * Writes small archives into memory with the library's compressors and ciphers, then checks each
 * one twice: a command-line tool tests it on disk, and extractAll reads the same bytes back. For
 * each entry, add emits the local header, the cipher's leading bytes, the packed data, the
 * cipher's trailing bytes and a descriptor, and keeps a record. The entry header object is shared
 * state: codec and cipher add their sizes and the CRC to it as they run. finish turns the records
 * into the central directory, so it comes once, after the last add.
 */
#include "zip_test_support.h"

#include "zip_bytes.h"
#include "zip_buffer.h"
#include "zip_cipher.h"
#include "zip_codec.h"
#include "zip_entry_header.h"
#include "zip_memory_device.h"
#include "zip_volume_store.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace zip_test;

namespace {

// Writes an archive with the library's write side: storage, compressors and ciphers. Every entry
// carries a data descriptor, as the CRC is known only after compression.
class ArchiveWriter
{
public:
    explicit ArchiveWriter(ZipMemoryDevice& file) { m_store.open(file, 4, false); }

    void add(const std::string& name, const std::string& content, int method, int encryption,
             const std::string& password)
    {
        Written entry;
        entry.name = name;
        // Taken before anything is written, as the central directory must point at the local
        // header.
        entry.offset = m_store.position();
        entry.header = std::make_unique<ZipEntryHeader>();
        ZipEntryHeader& header = *entry.header;
        const bool aes = encryption >= 1 && encryption <= 3;
        header.setMethod(static_cast<uint16_t>(method));
        // Bit 3 announces the descriptor and makes the traditional cipher check against the time;
        // bit 0 marks encryption. A plain entry gets 0x08, an encrypted one 0x09.
        header.setFlag(static_cast<uint16_t>(0x08 | (encryption != 255 ? 0x01 : 0)));
        // Must precede initEncode, since the traditional cipher copies this time into its check
        // bytes.
        header.setModification(0x6000 | 0x0123, 0x5A21);
        header.setEncryptionMethod(static_cast<uint8_t>(encryption), aes);
        entry.storedMethod = aes ? 99 : method;
        if (aes) {
            // The AES extra field is a 2-byte tag, a 2-byte length of 7 and 7 bytes of payload:
            // version, vendor, strength and the real method, which the 99 in the headers hides.
            entry.extra.resize(11);
            zipPutLe16(&entry.extra[0], 0x9901);
            zipPutLe16(&entry.extra[2], 7);
            zipPutLe16(&entry.extra[4], 2);
            entry.extra[6] = 'A';
            entry.extra[7] = 'E';
            entry.extra[8] = static_cast<uint8_t>(encryption);
            zipPutLe16(&entry.extra[9], static_cast<uint16_t>(method));
        }
        // Bytes 14 to 25, the CRC and both sizes, stay zero: they are not known yet and follow in
        // the descriptor.
        std::vector<uint8_t> local(30);
        zipPutLe32(&local[0], 0x04034B50);
        zipPutLe16(&local[4], aes ? 51 : 20);
        zipPutLe16(&local[6], header.flag());
        zipPutLe16(&local[8], static_cast<uint16_t>(entry.storedMethod));
        zipPutLe16(&local[10], header.modTime());
        zipPutLe16(&local[12], header.modDate());
        zipPutLe16(&local[26], static_cast<uint16_t>(name.size()));
        zipPutLe16(&local[28], static_cast<uint16_t>(entry.extra.size()));
        local.insert(local.end(), name.begin(), name.end());
        local.insert(local.end(), entry.extra.begin(), entry.extra.end());
        m_store.write(local.data(), static_cast<unsigned>(local.size()), true);

        ZipBuffer pass;
        pass.assign(password.data(), static_cast<uint32_t>(password.size()));
        std::unique_ptr<ZipCipher> cipher = ZipCipher::create(encryption);
        // The salt or encryption header has to reach the store ahead of the first compressed byte.
        if (cipher)
            cipher->initEncode(pass, header, m_store);
        std::unique_ptr<ZipCodec> codec = ZipCodec::create(method, m_store);
        codec->initCompression(-1, &header, cipher.get());
        // Fed in uneven pieces, as a caller streaming a file would.
        for (size_t at = 0; at < content.size(); at += 70001)
            codec->compress(content.data() + at, static_cast<uint32_t>(std::min<size_t>(70001, content.size() - at)));
        // Flushes the codec before finishEncode, whose authentication code has to cover the last
        // encrypted bytes. For empty content the loop ran zero times, and this call alone
        // completes the entry's data.
        codec->finishCompression(false);
        if (cipher)
            cipher->finishEncode(header, m_store);
        if (aes)
            header.setCrc32(0); // AE-2 carries no CRC

        // The compressed size includes the cipher's own bytes: with AES strength 3 that is 16 of
        // salt, 2 of verifier and 10 of code, 28 beyond the packed data.
        uint8_t descriptor[16];
        zipPutLe32(descriptor, 0x08074B50);
        zipPutLe32(descriptor + 4, header.crc32());
        zipPutLe32(descriptor + 8, static_cast<uint32_t>(header.compressedSize()));
        zipPutLe32(descriptor + 12, static_cast<uint32_t>(header.uncompressedSize()));
        m_store.write(descriptor, sizeof descriptor, true);
        m_entries.push_back(std::move(entry));
    }

    void finish()
    {
        const uint64_t directoryOffset = m_store.position();
        for (const Written& entry : m_entries) {
            const ZipEntryHeader& header = *entry.header;
            std::vector<uint8_t> central(46);
            zipPutLe32(&central[0], 0x02014B50);
            // The high byte 3 names Unix as the host system, which is why the attributes below
            // hold a Unix mode in their upper 16 bits.
            zipPutLe16(&central[4], 0x0314);
            zipPutLe16(&central[6], entry.storedMethod == 99 ? 51 : 20);
            zipPutLe16(&central[8], header.flag());
            zipPutLe16(&central[10], static_cast<uint16_t>(entry.storedMethod));
            zipPutLe16(&central[12], header.modTime());
            zipPutLe16(&central[14], header.modDate());
            zipPutLe32(&central[16], header.crc32());
            zipPutLe32(&central[20], static_cast<uint32_t>(header.compressedSize()));
            zipPutLe32(&central[24], static_cast<uint32_t>(header.uncompressedSize()));
            zipPutLe16(&central[28], static_cast<uint16_t>(entry.name.size()));
            zipPutLe16(&central[30], static_cast<uint16_t>(entry.extra.size()));
            zipPutLe32(&central[38], 0100644u << 16);
            zipPutLe32(&central[42], static_cast<uint32_t>(entry.offset));
            central.insert(central.end(), entry.name.begin(), entry.name.end());
            central.insert(central.end(), entry.extra.begin(), entry.extra.end());
            m_store.write(central.data(), static_cast<unsigned>(central.size()), true);
        }
        const uint64_t directorySize = m_store.position() - directoryOffset;
        uint8_t end[22] = {};
        zipPutLe32(end, 0x06054B50);
        zipPutLe16(end + 8, static_cast<uint16_t>(m_entries.size()));
        zipPutLe16(end + 10, static_cast<uint16_t>(m_entries.size()));
        zipPutLe32(end + 12, static_cast<uint32_t>(directorySize));
        zipPutLe32(end + 16, static_cast<uint32_t>(directoryOffset));
        m_store.write(end, sizeof end, true);
        m_store.flush();
    }

private:
    struct Written
    {
        std::string name;
        uint64_t offset = 0;
        int storedMethod = 0;
        std::vector<uint8_t> extra;
        std::unique_ptr<ZipEntryHeader> header;
    };
    ZipVolumeStore m_store;
    std::vector<Written> m_entries;
};

std::string bytesOf(ZipMemoryDevice& file)
{
    return std::string(reinterpret_cast<const char*>(file.data()), file.length());
}

// The AES cases go through 7z, the others through unzip, so both tools must be installed for the
// commands to succeed.
TEST(ZipWriteSide, ArchivesPassUnzipAndReadBack)
{
    struct Case {
        const char* name;
        int method;
        int encryption;
        const char* password;
        const char* tester; // the tool that tests the archive: %s is the path
    };
    const Case cases[] = {
        {"plain", 0, 255, "", "unzip -tq %s"},
        {"deflate", 8, 255, "", "unzip -tq %s"},
        {"bzip2", 12, 255, "", "unzip -tq %s"},
        {"traditional", 8, 0, "pw", "unzip -tq -P pw %s"},
        {"aes", 8, 3, "pw", "7z t -ppw %s"},
        {"aes-bzip2", 12, 1, "pw", "7z t -ppw %s"},
    };
    // Sorted by name, so each archive holds empty.txt, random.bin and text.txt in that order; the
    // empty one covers entries for which compress is never called.
    const std::map<std::string, std::string> contents = {
        {"text.txt", textBytes(300000)}, {"random.bin", patternBytes(200000, 5)}, {"empty.txt", ""}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipMemoryDevice file;
        ArchiveWriter writer(file);
        for (const auto& [name, content] : contents)
            writer.add(name, content, c.method, c.encryption, c.password);
        writer.finish();
        const std::string bytes = bytesOf(file);
        const std::string path = dir.file(std::string(c.name) + ".zip");
        writeFile(path, bytes);
        std::string command = c.tester;
        // Each tester string must contain %s: otherwise find returns npos and replace throws. The
        // quotes keep a path with spaces as one shell argument.
        command.replace(command.find("%s"), 2, "'" + path + "'");
        EXPECT_TRUE(run(command));

        const auto entries = extractAll(bytes, c.password);
        ASSERT_EQ(entries.size(), contents.size());
        for (const Entry& entry : entries) {
            const std::string name(entry.name.begin(), entry.name.end());
            EXPECT_TRUE(entry.extracted) << name;
            EXPECT_EQ(entry.content, contents.at(name)) << name;
        }
    }
}

} // namespace
