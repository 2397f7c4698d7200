/*
 * Declares the record kept for one archive entry, used both when reading and when preparing an
 * entry for storing. On reading, readCentral fills the members, readLocal checks the local header
 * against them and checkDataDescriptor does the same with the values after the data. On writing,
 * the setters fill the same members directly. Name and comment are decoded lazily, which is why
 * their getters are not const.
 */
#pragma once

#include "zip_buffer.h"
#include "zip_extra_list.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class ZipDirectory;
class ZipVolumeStore;

// One entry of an archive: its central header with the extra fields the library understands, the
// checks of its local header and data descriptor, its name, attributes and time.
class ZipEntryHeader
{
public:
    static constexpr uint8_t signatureLocal[4] = {0x50, 0x4B, 0x03, 0x04};
    static constexpr uint8_t signatureCentral[4] = {0x50, 0x4B, 0x01, 0x02};
    static constexpr uint8_t signatureDataDescriptor[4] = {0x50, 0x4B, 0x07, 0x08};

    // Values 1 to 3 equal the strength byte of the WinZip AES record, which readCentral stores
    // here directly, so they must not be renumbered.
    enum EncryptionMethod : uint8_t {
        EncryptionTraditional = 0,
        EncryptionAes128 = 1,
        EncryptionAes192 = 2,
        EncryptionAes256 = 3,
        EncryptionNone = 255,
    };
    enum StringFlags : uint32_t { NameFromUnicodeExtra = 0x1, CommentFromUnicodeExtra = 0x2, Utf8Flag = 0x4 };

    // The directory supplies the store for readCentral, so a header built without one can be
    // filled by the setters but cannot call it.
    explicit ZipEntryHeader(ZipDirectory* directory = nullptr);
    virtual ~ZipEntryHeader();

    // Returns false for a wrong signature, a malformed extra field or a disallowed volume change;
    // members may then be partly filled.
    bool readCentral(bool withSignature);
    bool readLocal(ZipDirectory& directory);
    // Expects the store to stand right behind the entry's data and moves it past the descriptor.
    bool checkDataDescriptor(ZipVolumeStore& store) const;

    const std::wstring& fileName(bool releaseRaw = false);
    const std::wstring& comment();
    unsigned systemAttributes();
    bool isDirectory();
    time_t modificationTime() const;

    uint16_t versionMadeBy() const { return m_versionMadeBy; }
    uint16_t versionNeeded() const { return m_versionNeeded; }
    uint16_t flag() const { return m_flag; }
    uint16_t method() const { return m_method; }
    uint16_t modTime() const { return m_modTime; }
    uint16_t modDate() const { return m_modDate; }
    uint32_t crc32() const { return m_crc32; }
    uint64_t compressedSize() const { return m_compressedSize; }
    uint64_t uncompressedSize() const { return m_uncompressedSize; }
    uint32_t diskStart() const { return m_diskStart; }
    uint64_t localHeaderOffset() const { return m_localHeaderOffset; }
    uint32_t externalAttributes() const { return m_externalAttributes; }
    uint8_t encryptionMethod() const { return m_encryptionMethod; }
    // Depends on m_encryptionMethod and not on bit 0 of the flags, so setFlag alone does not make
    // an entry encrypted.
    bool isEncrypted() const { return m_encryptionMethod != EncryptionNone; }
    bool isAe2() const { return m_ae2; }
    bool isWinZipAes() const { return m_encryptionMethod >= 1 && m_encryptionMethod <= 3; }
    uint8_t systemCompatibility() const { return m_system; }
    uint32_t stringFlags() const { return m_stringFlags; }
    uint32_t localHeaderSize() const { return m_localHeaderSize; }
    const ZipBuffer& rawName() const { return m_rawName; }
    const ZipExtraList& centralExtra() const { return m_centralExtra; }
    const ZipExtraList& localExtra() const { return m_localExtra; }

    // The write side fills a header before its entry is stored.
    void setFlag(uint16_t flag) { m_flag = flag; }
    void setMethod(uint16_t method) { m_method = method; }
    void setModification(uint16_t time, uint16_t date) { m_modTime = time, m_modDate = date; }
    void setCrc32(uint32_t crc) { m_crc32 = crc; }
    void setCompressedSize(uint64_t size) { m_compressedSize = size; }
    void setUncompressedSize(uint64_t size) { m_uncompressedSize = size; }
    // The two belong together: readLocal rejects a local AES record that differs in either.
    void setEncryptionMethod(uint8_t method, bool ae2) { m_encryptionMethod = method, m_ae2 = ae2; }
    void setSystemCompatibility(uint8_t system) { m_system = system; }
    void setExternalAttributes(uint32_t attributes) { m_externalAttributes = attributes; }

    // Host systems whose attributes this library can convert.
    static bool isSystemSupported(int system);
    // Attribute conversions between host systems (0 MS-DOS, 3 Unix, 6 OS/2, 7 Macintosh).
    static unsigned convertAttributes(unsigned attributes, int fromSystem, int toSystem);

private:
    bool applyUnicodeExtra(uint16_t headerId, ZipBuffer& raw, std::unique_ptr<std::wstring>& decoded, uint32_t flag);
    std::wstring decode(const ZipBuffer& raw) const;

    uint16_t m_versionMadeBy = 0;
    uint16_t m_versionNeeded = 0;
    uint16_t m_flag = 0;
    // 8 is Deflate. After readCentral this is the real method even for AES entries whose header
    // says 99.
    uint16_t m_method = 8;
    uint16_t m_modTime = 0;
    uint16_t m_modDate = 0;
    uint32_t m_crc32 = 0;
    // Wider than the 32-bit header fields, because a Zip64 record can replace them.
    uint64_t m_compressedSize = 0;
    uint64_t m_uncompressedSize = 0;
    uint32_t m_diskStart = 0;
    uint16_t m_internalAttributes = 0;
    // Local sizes are kept apart from the central ones, which remain the reference for the checks.
    uint64_t m_localCompressedSize = 0;
    uint64_t m_localUncompressedSize = 0;
    uint64_t m_localHeaderOffset = 0;
    ZipExtraList m_localExtra;
    ZipExtraList m_centralExtra;
    uint32_t m_externalAttributes = 0;
    uint16_t m_localNameLength = 0;
    uint8_t m_encryptionMethod = EncryptionNone;
    bool m_ae2 = false;
    uint32_t m_localHeaderSize = 0;
    // Not owned; has to outlive the calls to readCentral.
    ZipDirectory* m_directory = nullptr;
    uint32_t m_stringFlags = 0;
    ZipBuffer m_rawName;
    // Null means not decoded yet, whereas an empty string is a finished result. readCentral resets
    // it.
    std::unique_ptr<std::wstring> m_name;
    ZipBuffer m_rawComment;
    std::unique_ptr<std::wstring> m_comment;
    // Upper byte of m_versionMadeBy after reading; setSystemCompatibility changes this member
    // alone.
    uint8_t m_system = 0;
};
