/*
 * Drives the reading of an archive: open() opens the store and loads the central directory, and
 * extractFile() then runs openFile(), repeated decompression into the target and closeFile(). The
 * store, the directory, the cipher and the compressor are shared by all entries, so only one entry
 * can be open at a time, and m_openedEntry tracks it. The password must be set after open(),
 * because loading the directory clears it.
 */
#include "zip_reader.h"

#include "zip_cipher.h"
#include "zip_code_pages.h"
#include "zip_device.h"
#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_platform.h"

#include <fcntl.h>
#include <sys/stat.h>

ZipReader::ZipReader()
{
    m_directory.attach(this, &m_store);
}

ZipReader::~ZipReader() = default;

bool ZipReader::open(ZipDevice& file, int mode, bool fileManaged)
{
    if (m_store.isOpened())
        return false;
    if (mode != Open && mode != OpenReadOnly && mode != Create && mode != CreateAppend)
        return false;
    m_store.open(file, mode, fileManaged);
    loadDirectory(mode);
    return true;
}

void ZipReader::loadDirectory(int mode)
{
    m_systemCompatibility = zipPlatformSystem;
    m_password.release();
    m_openedEntry = NoEntry;
    m_directory.init();
    if (mode == Create || mode == CreateAppend)
        return;
    m_directory.read(m_exhaustiveRead);
    // The system of the first entry stands for the whole archive; an unsupported one leaves this
    // platform's own value in place.
    if (m_directory.count() > 0) {
        const int system = m_directory.header(0)->systemCompatibility();
        if (ZipEntryHeader::isSystemSupported(system))
            m_systemCompatibility = system;
    }
}

size_t ZipReader::entryCount() const
{
    return m_directory.count();
}

ZipEntryHeader* ZipReader::fileHeader(size_t index) const
{
    if (!m_store.isOpened())
        return nullptr;
    return m_directory.header(index);
}

void ZipReader::setPassword(const std::string& password)
{
    m_password.assign(password.data(), static_cast<uint32_t>(password.size()));
}

void ZipReader::createCipher(int encryptionMethod)
{
    if (m_cipher && m_cipher->canHandle(encryptionMethod))
        return;
    m_cipher = ZipCipher::create(encryptionMethod);
}

void ZipReader::createCompressor(int compressionMethod)
{
    // The compressor outlives an entry and is replaced only when it cannot process the next
    // method; the options are applied again each time.
    if (!m_compressor || !m_compressor->canProcess(compressionMethod))
        m_compressor = ZipCodec::create(compressionMethod, m_store);
    if (m_compressor)
        m_compressor->applyRegisteredOptions(m_compressorOptions);
}

// Refusals return false, whereas a missing or rejected password throws BadPassword.
bool ZipReader::openFile(size_t index)
{
    if (!m_store.isOpened() || !m_directory.isValidIndex(index))
        return false;
    if (m_store.isSegmented() && !m_store.isExistingArchive())
        return false;
    if (m_openedEntry != NoEntry)
        return false;

    // The directory has to open the entry first, as openedHeader() supplies the header used below.
    // Both false returns that follow close it again, or the next entry would meet an open one.
    m_directory.openFile(index);
    ZipEntryHeader* header = m_directory.openedHeader();
    if (!isCompressionSupported(header->method())) {
        m_directory.closeFile(true);
        return false;
    }
    if (!header->isEncrypted()) {
        m_cipher.reset();
    } else {
        if (m_password.isEmpty())
            m_store.throwError(ZipError::BadPassword);
        createCipher(header->encryptionMethod());
        // An encryption method without a cipher is reported as BadPassword too.
        if (!m_cipher || !m_cipher->initDecode(m_password, *header, m_store))
            m_store.throwError(ZipError::BadPassword);
    }
    createCompressor(header->method());
    if (!m_compressor) {
        m_directory.closeFile(true);
        return false;
    }
    // For an entry that is not encrypted the cipher pointer passed here is null.
    m_compressor->initDecompression(header, m_cipher.get());
    // Set last, so that the entry counts as open only when every step before it succeeded.
    m_openedEntry = EntryForExtraction;
    return true;
}

// Returns 0 when no entry is open, 1 after a complete read, -1 when data was left unread and -2
// when the times or permissions could not be set on path. If it throws, for instance on a bad CRC,
// the entry stays marked as open and the caller has to call again with afterException true, as
// extractFile() does.
int ZipReader::closeFile(const wchar_t* path, bool afterException)
{
    if (m_openedEntry == NoEntry)
        return 0;
    ZipEntryHeader* header = m_directory.openedHeader();
    int result = 1;
    if (afterException) {
        if (m_compressor)
            m_compressor->finishDecompression(true);
    } else {
        result = -1;
        // The CRC covers the whole entry, so it can be compared only once nothing is left to
        // decompress.
        if (m_compressor->uncompressedLeft() == 0) {
            // AE-2 entries carry no usable CRC; their authentication code takes its place.
            const bool aesWithoutCrc = header->isWinZipAes() && header->isAe2();
            if (!(m_directory.ignoredChecks() & ZipDirectory::IgnoreCrc) && !aesWithoutCrc
                && header->crc32() != m_compressor->crc32())
                m_store.throwError(ZipError::BadCrc);
            result = 1;
        }
        m_compressor->finishDecompression(false);
        if (path) {
            const std::string nativePath = zipWideToUtf8(path);
            struct timespec times[2];
            times[0].tv_sec = header->modificationTime();
            times[0].tv_nsec = 0;
            // The access time is set to the modification time as well.
            times[1] = times[0];
            const unsigned attributes = header->systemAttributes();
            // The mask drops the file type bits: 0100644 becomes 0644.
            if (::utimensat(AT_FDCWD, nativePath.c_str(), times, 0) != 0
                || ::chmod(nativePath.c_str(), static_cast<mode_t>(attributes & 07777)) != 0)
                result = -2;
        }
        if (m_cipher)
            m_cipher->finishDecode(*header, m_store);
    }
    m_directory.closeFile(afterException);
    m_openedEntry = NoEntry;
    m_cipher.reset();
    return result;
}

// Returns true only if the entry was read to its end; a short one returns false with the delivered
// bytes already in target. With rewind, target goes back to where it stood before the first write.
bool ZipReader::extractFile(size_t index, ZipDevice& target, bool rewind, unsigned bufferSize)
{
    if (bufferSize == 0)
        return false;
    ZipEntryHeader* header = fileHeader(index);
    if (!header || header->isDirectory())
        return false;
    if (!openFile(index))
        return false;
    try {
        ZipBuffer buffer(bufferSize);
        const uint64_t remembered = rewind ? target.position() : 0;
        while (m_openedEntry == EntryForExtraction) {
            const uint32_t delivered = m_compressor->decompress(buffer.data(), bufferSize);
            if (delivered == 0)
                break;
            target.write(buffer.data(), delivered);
        }
        // No path is passed, so times and permissions are left alone here.
        const int result = closeFile(nullptr, false);
        if (rewind)
            target.safeSeek(remembered, true);
        return result == 1;
    } catch (...) {
        // Leave the archive ready for the next entry, whatever stopped this one.
        if (m_openedEntry != NoEntry)
            closeFile(nullptr, true);
        throw;
    }
}
