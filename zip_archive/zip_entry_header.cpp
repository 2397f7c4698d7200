/*
 * Parses the central and local header of a ZIP entry and turns their raw fields into names,
 * attributes and times. readCentral has to run first: it fills the sizes, flags, method and start
 * disk that readLocal compares with the local copy and that checkDataDescriptor compares with the
 * values behind the data. Names and comments stay raw bytes until they are first asked for, unless
 * a Unicode extra field has already supplied the text. Attributes are converted between host
 * systems by way of the MS-DOS form.
 */
#include "zip_entry_header.h"

#include "zip_bytes.h"
#include "zip_code_pages.h"
#include "zip_directory.h"
#include "zip_error.h"
#include "zip_platform.h"
#include "zip_volume_store.h"

#include <cstring>
#include <zlib.h>

namespace {

constexpr unsigned dosReadOnly = 0x01;
constexpr unsigned dosHidden = 0x02;
constexpr unsigned dosDirectory = 0x10;
constexpr unsigned dosArchive = 0x20;

constexpr unsigned unixDirectory = 0x4000;
constexpr unsigned unixRegular = 0x8000;

// Names are given with this platform's separator.
void useOwnSeparators(std::wstring& name)
{
    for (wchar_t& c : name) {
        if (c == L'\\')
            c = zipPathSeparator;
    }
}

uint32_t crcOf(const ZipBuffer& bytes)
{
    return static_cast<uint32_t>(::crc32(0L, bytes.data(), bytes.size()));
}

// The owner's permission bits decide: no write bit (0x80) gives read-only, no read bit (0x100)
// gives hidden, and a non-directory without the execute bit (0x40) gets the archive bit. Mode
// 0100644 becomes 0x20, and 0100444 becomes 0x21.
unsigned unixToDos(unsigned mode)
{
    unsigned attributes = 0;
    if (mode & unixDirectory)
        attributes |= dosDirectory;
    else if (!(mode & 0x40))
        attributes |= dosArchive;
    if (!(mode & 0x80))
        attributes |= dosReadOnly;
    if (!(mode & 0x100))
        attributes |= dosHidden;
    return attributes;
}

// Hidden is expressed by leaving out the read bits, which unixToDos turns back into hidden.
// Attributes 0x20 give 0100664; a read-only directory, 0x11, gives 0444 plus the search bits 0111
// and the type, so 040555.
unsigned dosToUnix(unsigned attributes)
{
    const bool readOnly = attributes & dosReadOnly;
    const bool hidden = attributes & dosHidden;
    unsigned mode = 0;
    if (readOnly && !hidden)
        mode = 0444;
    else if (readOnly && hidden)
        mode = 0;
    else if (hidden)
        mode = 0220;
    else
        mode = 0664;
    if (attributes & dosDirectory)
        mode |= unixDirectory | 0111;
    else
        mode |= unixRegular;
    return mode;
}

// Returns false, with the result untouched, for systems other than 0, 3, 6 and 7;
// convertAttributes turns that into an exception.
bool toDos(unsigned attributes, int system, unsigned* result)
{
    switch (system) {
    case 0:
    case 6: *result = attributes; return true;
    case 3: *result = unixToDos(attributes); return true;
    case 7: *result = attributes & (dosReadOnly | dosDirectory); return true;
    default: return false;
    }
}

bool fromDos(unsigned attributes, int system, unsigned* result)
{
    switch (system) {
    case 0:
    case 6: *result = attributes; return true;
    case 3: *result = dosToUnix(attributes); return true;
    case 7: *result = attributes & (dosReadOnly | dosDirectory); return true;
    default: return false;
    }
}

} // namespace

ZipEntryHeader::ZipEntryHeader(ZipDirectory* directory) : m_directory(directory) {}

ZipEntryHeader::~ZipEntryHeader() = default;

bool ZipEntryHeader::isSystemSupported(int system)
{
    // Each set bit of the mask is a supported system number: 0, 3, 6, 7, 11, 15 and 20. The range
    // test has to come first, because shifting by a negative or too large count is undefined.
    return system >= 0 && system <= 20 && ((0x1088C9u >> system) & 1u);
}

unsigned ZipEntryHeader::convertAttributes(unsigned attributes, int fromSystem, int toSystem)
{
    // Sources above 10 are handed back unchanged, so systemAttributes passes 0 as the source when
    // it wants such attributes converted from the MS-DOS form.
    if (fromSystem == toSystem || fromSystem > 10)
        return attributes;
    unsigned dos = 0;
    unsigned result = 0;
    if (!toDos(attributes, fromSystem, &dos) || !fromDos(dos, toSystem, &result))
        ZipError::throwException(ZipError::PlatformNotSupported);
    return result;
}

bool ZipEntryHeader::applyUnicodeExtra(uint16_t headerId, ZipBuffer& raw, std::unique_ptr<std::wstring>& decoded,
                                       uint32_t flag)
{
    // The record holds a version byte, the CRC-32 of the header's raw string at offset 1 and the
    // UTF-8 text from offset 5. The CRC ties the text to the raw string: if a tool renamed the
    // entry without updating the record, the two differ and the raw name is kept.
    const ZipExtraRecord* record = m_centralExtra.find(headerId);
    if (!record || record->m_data.size() <= 4)
        return false;
    const uint8_t* data = record->m_data.data();
    if (data[0] != 1)
        return false;
    // Set as soon as a version 1 record is present, even if the CRC test below then rejects its
    // text.
    m_stringFlags |= flag;
    if (record->m_data.size() < 6 || zipLe32(data + 1) != crcOf(raw))
        return false;
    raw.assign(data + 5, record->m_data.size() - 5);
    // With Utf8Flag set, decode() will read the new raw bytes correctly later. Without it decode()
    // would pick a code page from the host system, so the text is converted here and the raw bytes
    // are dropped.
    if (!(m_stringFlags & Utf8Flag)) {
        decoded = std::make_unique<std::wstring>(
            zipUtf8ToWide(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())));
        raw.release();
    }
    return true;
}

bool ZipEntryHeader::readCentral(bool withSignature)
{
    ZipVolumeStore& store = *m_directory->store();
    uint8_t buf[46];
    if (withSignature) {
        store.read(buf, 46, true);
        if (std::memcmp(buf, signatureCentral, 4) != 0)
            return false;
    } else {
        // The caller has already consumed the signature; reading to buf + 4 keeps the field
        // offsets below the same in both cases.
        store.read(buf + 4, 42, true);
    }
    m_versionMadeBy = zipLe16(buf + 4);
    m_versionNeeded = zipLe16(buf + 6);
    m_flag = zipLe16(buf + 8);
    m_method = zipLe16(buf + 10);
    m_modTime = zipLe16(buf + 12);
    m_modDate = zipLe16(buf + 14);
    m_crc32 = zipLe32(buf + 16);
    m_compressedSize = zipLe32(buf + 20);
    m_uncompressedSize = zipLe32(buf + 24);
    const uint16_t nameLength = zipLe16(buf + 28);
    const uint16_t extraLength = zipLe16(buf + 30);
    const uint16_t commentLength = zipLe16(buf + 32);
    m_diskStart = zipLe16(buf + 34);
    m_internalAttributes = zipLe16(buf + 36);
    m_externalAttributes = zipLe32(buf + 38);
    m_localHeaderOffset = zipLe32(buf + 42);
    m_system = static_cast<uint8_t>(m_versionMadeBy >> 8);
    // Provisional: bit 0 tells only that the entry is encrypted, and the AES record further down
    // may replace the method.
    m_encryptionMethod = (m_flag & 1) ? EncryptionTraditional : EncryptionNone;
    m_ae2 = false;
    m_stringFlags = 0;
    m_name.reset();
    m_comment.reset();

    // Noted after the fixed part, so the test at the end covers the name, extra fields and comment
    // that follow it.
    const unsigned volume = store.currentVolume();
    m_rawName.allocate(nameLength);
    store.read(m_rawName.data(), nameLength, true);
    if (!m_centralExtra.read(store, extraLength))
        return false;
    // Has to be set before applyUnicodeExtra, which chooses by this flag how to store the text.
    if (m_flag & 0x0800)
        m_stringFlags |= Utf8Flag;

    if (applyUnicodeExtra(ZipExtraList::UnicodePath, m_rawName, m_name, NameFromUnicodeExtra) && m_name)
        useOwnSeparators(*m_name);

    // The record holds just those values whose header field is saturated, in the fixed order
    // uncompressed size, compressed size, offset, disk. If only the offset is 0xFFFFFFFF, it sits
    // at byte 0 and 8 bytes are enough. A record too short for a value it should hold fails the
    // header.
    if (const ZipExtraRecord* zip64 = m_centralExtra.find(ZipExtraList::Zip64)) {
        const uint8_t* data = zip64->m_data.data();
        const uint32_t size = zip64->m_data.size();
        uint32_t at = 0;
        auto take64 = [&](uint64_t* value) {
            if (size - at < 8)
                return false;
            *value = zipLe64(data + at);
            at += 8;
            return true;
        };
        if (m_uncompressedSize == UINT32_MAX && !take64(&m_uncompressedSize))
            return false;
        if (m_compressedSize == UINT32_MAX && !take64(&m_compressedSize))
            return false;
        if (m_localHeaderOffset == UINT32_MAX && !take64(&m_localHeaderOffset))
            return false;
        if (m_diskStart == UINT16_MAX) {
            if (size - at < 4)
                return false;
            m_diskStart = zipLe32(data + at);
            at += 4;
        }
    }

    // Method 99 only marks WinZip AES; the real compression method is in the record. The data 02
    // 00 41 45 03 08 00 means version 2 (AE-2), strength 3 (AES-256) and method 8, so m_method
    // changes from 99 to 8.
    if (m_method == 99 && isEncrypted()) {
        const ZipExtraRecord* aes = m_centralExtra.find(ZipExtraList::WinZipAes);
        if (aes && aes->m_data.size() >= 7) {
            const uint8_t* data = aes->m_data.data();
            const uint16_t vendorVersion = zipLe16(data);
            if ((vendorVersion == 1 || vendorVersion == 2) && zipLe16(data + 2) == 0x4541) {
                m_encryptionMethod = data[4];
                if (data[4] >= 1 && data[4] <= 3) {
                    m_method = zipLe16(data + 5);
                    m_ae2 = vendorVersion == 2;
                }
            }
        }
    }

    m_rawComment.allocate(commentLength);
    store.read(m_rawComment.data(), commentLength, true);
    applyUnicodeExtra(ZipExtraList::UnicodeComment, m_rawComment, m_comment, CommentFromUnicodeExtra);

    // What these records held now lives in members. They can go only here, because the name, size,
    // AES and comment steps above look them up in the list.
    for (uint16_t id : {ZipExtraList::Zip64, ZipExtraList::ZipArchiveMarker, ZipExtraList::UnicodeComment,
                        ZipExtraList::UnicodePath, ZipExtraList::WinZipAes})
        m_centralExtra.remove(id);

    // A header that runs over into another volume is accepted only for a binary split archive.
    return store.currentVolume() == volume || store.isBinarySplit();
}

bool ZipEntryHeader::readLocal(ZipDirectory& directory)
{
    ZipVolumeStore& store = *directory.store();
    const uint32_t ignored = directory.ignoredChecks();
    // Disk and offset come from readCentral, with Zip64 values already put in.
    store.changeVolume(m_diskStart);
    store.seek(m_localHeaderOffset, ZipVolumeStore::FromBeginning);

    uint8_t buf[30];
    store.read(buf, 30, true);
    if (std::memcmp(buf, signatureLocal, 4) != 0)
        return false;
    const uint16_t localFlag = zipLe16(buf + 6);
    // Only bits 0 to 3 are compared: encryption, the two compression option bits and the data
    // descriptor bit.
    if (!(ignored & ZipDirectory::IgnoreFlags) && (localFlag & 0xF) != (m_flag & 0xF))
        return false;
    uint16_t localMethod = zipLe16(buf + 8);
    const uint32_t localCrc = zipLe32(buf + 14);
    m_localCompressedSize = zipLe32(buf + 18);
    m_localUncompressedSize = zipLe32(buf + 22);
    m_localNameLength = zipLe16(buf + 26);
    const uint16_t extraLength = zipLe16(buf + 28);
    // Distance from the start of the local header to what follows it: a name of 8 bytes and extra
    // fields of 28 give 66. The lengths are the local ones, since the central extra field can
    // differ in size.
    m_localHeaderSize = 30u + m_localNameLength + extraLength;

    store.seek(m_localNameLength, ZipVolumeStore::Forward);
    if (!m_localExtra.read(store, extraLength))
        return false;

    // Unlike the central record, this one must hold both sizes, uncompressed first, hence at least
    // 16 bytes.
    if (const ZipExtraRecord* zip64 = m_localExtra.find(ZipExtraList::Zip64)) {
        if (zip64->m_data.size() < 16)
            return false;
        m_localUncompressedSize = zipLe64(zip64->m_data.data());
        m_localCompressedSize = zipLe64(zip64->m_data.data() + 8);
    }
    m_localExtra.remove(ZipExtraList::UnicodePath);
    m_localExtra.remove(ZipExtraList::UnicodeComment);

    // The local AES record has to agree with the central one in version and strength. Without a
    // record localMethod stays 99 and is left to the method comparison below.
    if (localMethod == 99 && isEncrypted()) {
        if (const ZipExtraRecord* aes = m_localExtra.find(ZipExtraList::WinZipAes)) {
            const uint8_t* data = aes->m_data.data();
            if (aes->m_data.size() < 7)
                return false;
            const uint16_t vendorVersion = zipLe16(data);
            const uint8_t strength = data[4];
            if ((vendorVersion != 1 && vendorVersion != 2) || zipLe16(data + 2) != 0x4541 || strength < 1
                || strength > 3 || (vendorVersion == 2) != m_ae2 || strength != m_encryptionMethod)
                return false;
            localMethod = zipLe16(data + 5);
            m_localExtra.remove(ZipExtraList::WinZipAes);
        }
    }

    if (!(ignored & ZipDirectory::IgnoreMethod) && localMethod != m_method)
        return false;

    // With bit 3 set the CRC and sizes follow the data in a descriptor, so the local fields need
    // not hold them. Either ignore flag switches off the whole block, and a local compressed size
    // of 0 is accepted as not filled in.
    if (!(localFlag & 0x08) && !(ignored & ZipDirectory::IgnoreLocalCrc) && !(ignored & ZipDirectory::IgnoreSizes)) {
        if (localCrc != m_crc32)
            return false;
        if (m_localCompressedSize != 0 && m_localCompressedSize != m_compressedSize)
            return false;
        if (m_localUncompressedSize != m_uncompressedSize)
            return false;
    }
    return store.currentVolume() == m_diskStart || store.isBinarySplit();
}

bool ZipEntryHeader::checkDataDescriptor(ZipVolumeStore& store) const
{
    if (!(m_flag & 0x08))
        return true;
    // Sizes that do not fit 32 bits make both size fields 8 bytes wide. The descriptor without
    // signature is then 20 bytes long, otherwise 12.
    const unsigned fieldSize = (m_compressedSize >= UINT32_MAX || m_uncompressedSize >= UINT32_MAX) ? 8 : 4;
    uint8_t buf[4 + 2 * 8];
    const unsigned length = 4 + 2 * fieldSize;
    // Reads the length without signature first. If the signature turns up, it is shifted out and
    // the last 4 bytes are fetched, so the buffer needs no room for it and the offsets below fit
    // both forms.
    store.read(buf, length, false);
    uint8_t* values = buf;
    if (std::memcmp(buf, signatureDataDescriptor, 4) == 0) {
        // The signature is optional; the values follow it.
        std::memmove(buf, buf + 4, length - 4);
        store.read(buf + length - 4, 4, false);
    }
    const uint32_t crc = zipLe32(values);
    const uint64_t compressed = fieldSize == 8 ? zipLe64(values + 4) : zipLe32(values + 4);
    const uint64_t uncompressed = fieldSize == 8 ? zipLe64(values + 12) : zipLe32(values + 8);
    return crc == m_crc32 && compressed == m_compressedSize && uncompressed == m_uncompressedSize;
}

std::wstring ZipEntryHeader::decode(const ZipBuffer& raw) const
{
    if (raw.isEmpty())
        return {};
    ZipCodePage codePage = ZipCodePage::Ansi;
    if (m_stringFlags & Utf8Flag) {
        codePage = ZipCodePage::Utf8;
    } else {
        // Without the UTF-8 flag the host system that made the entry decides the encoding; hosts
        // not listed are read as ANSI.
        switch (m_system) {
        case 0:
        case 11: codePage = ZipCodePage::Oem; break;
        case 3:
        case 7:
        case 20: codePage = ZipCodePage::Utf8; break;
        default: codePage = ZipCodePage::Ansi; break;
        }
    }
    return zipDecode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), codePage);
}

// Decodes once and caches the result; the reference stays valid until readCentral runs again or
// the header is destroyed. releaseRaw takes effect only in the call that does the decoding.
const std::wstring& ZipEntryHeader::fileName(bool releaseRaw)
{
    if (!m_name) {
        m_name = std::make_unique<std::wstring>(decode(m_rawName));
        useOwnSeparators(*m_name);
        if (releaseRaw)
            m_rawName.release();
    }
    return *m_name;
}

const std::wstring& ZipEntryHeader::comment()
{
    if (!m_comment)
        m_comment = std::make_unique<std::wstring>(decode(m_rawComment));
    return *m_comment;
}

unsigned ZipEntryHeader::systemAttributes()
{
    // The name is needed because a trailing separator can be the sole sign of a directory, when
    // the host is unsupported or the attributes are 0.
    const std::wstring& name = fileName(false);
    const bool endsWithSeparator = !name.empty() && (name.back() == L'\\' || name.back() == L'/');
    if (!isSystemSupported(m_system))
        return convertAttributes(endsWithSeparator ? dosDirectory : dosArchive, 0, zipPlatformSystem);
    // Unix hosts keep the mode in the upper 16 bits: 0x81A40000 gives 0x81A4, which is 0100644.
    const unsigned attributes = m_system == 3 ? (m_externalAttributes >> 16) : (m_externalAttributes & 0xFFFF);
    if (attributes == 0 && endsWithSeparator)
        return convertAttributes(dosDirectory, 0, zipPlatformSystem);
    if (m_system > 10 && zipPlatformSystem != m_system) {
        // Attributes of these hosts are in the MS-DOS form.
        return convertAttributes(attributes, 0, zipPlatformSystem);
    }
    return convertAttributes(attributes, m_system, zipPlatformSystem);
}

bool ZipEntryHeader::isDirectory()
{
    const unsigned attributes = systemAttributes();
    // The whole type field is compared, since other types share the directory bit: a block device
    // is 0x6000.
    if constexpr (zipPlatformSystem == 3)
        return (attributes & 0xF000) == unixDirectory;
    return attributes & dosDirectory;
}

// Unpacks MS-DOS fields as local time with a resolution of two seconds; mktime works out daylight
// saving itself because of the -1. Time 0x6B2F and date 0x585D give 13:25:30 on 29 February 2024:
// the year field 44 plus 80 is tm_year 124.
time_t ZipEntryHeader::modificationTime() const
{
    struct tm parts {};
    parts.tm_sec = 2 * (m_modTime & 0x1F);
    parts.tm_min = (m_modTime >> 5) & 0x3F;
    parts.tm_hour = m_modTime >> 11;
    parts.tm_mday = m_modDate & 0x1F;
    parts.tm_mon = ((m_modDate >> 5) & 0x0F) - 1;
    parts.tm_year = (m_modDate >> 9) + 80;
    parts.tm_isdst = -1;
    return mktime(&parts);
}
