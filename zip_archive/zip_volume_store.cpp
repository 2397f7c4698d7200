/*
 * Moves bytes between an archive and the one or more volume files that hold it. open() sets the
 * state bits, a split creation or setSegmentationMode() adds those for segmentation, and reading,
 * seeking and writing branch on them. Written data collects in the write buffer until
 * flushBuffer() passes it to the current file and updates the counters behind the free space of a
 * volume. Reading crosses to another volume through changeVolume() and writing through
 * nextVolume(); both reopen the same device on another file, while m_currentVolume holds the
 * zero-based index.
 */
#include "zip_volume_store.h"

#include "zip_error.h"
#include "zip_platform.h"
#include "zip_volume_callback.h"
#include "zip_volume_namer.h"

#include <algorithm>
#include <cstring>
#include <limits>

ZipVolumeStore::ZipVolumeStore() = default;

// Bytes still in the write buffer are not written here, so close() or flush() has to come first. A
// names handler made by ensureNamesHandler() is deleted, while m_file is left to its owner.
ZipVolumeStore::~ZipVolumeStore()
{
    if (m_ownsNamesHandler)
        delete m_namesHandler;
}

void ZipVolumeStore::open(ZipDevice& file, int mode, bool fileManaged)
{
    m_writeBuffer.allocate(m_writeBufferSize);
    m_bytesInWriteBuffer = 0;
    m_bytesWrittenToVolume = 0;
    // The assignment drops the segmentation bits of an earlier open; they are set again below or
    // by setSegmentationMode().
    m_state = Opened | (fileManaged ? uint32_t(ManagedFile) : 0u);
    m_file = &file;
    // Volume names derive from the archive's own path unless a caller named another one.
    if (m_archivePath.empty())
        m_archivePath = file.filePath();
    if (mode & 4) {
        m_currentVolume = 0;
        if ((mode & 12) == 12) {
            file.seekToEnd();
        } else {
            file.setLength(0);
            file.seekToBegin();
        }
        if (m_splitVolumeSize > 0) {
            m_state |= Split;
            ensureNamesHandler();
            m_callbackInUse = m_splitCallback;
            m_freeSpace = m_splitVolumeSize;
        }
    } else {
        m_state |= ExistingArchive;
        if (mode == 3)
            m_state |= ReadOnly;
        file.seekToBegin();
    }
}

void ZipVolumeStore::close()
{
    // This flush is for an archive being created; with one opened in mode 1 or 3, waiting bytes
    // reach the file through flush().
    if (isOpened() && m_file && !isExistingArchive())
        flushBuffer();
}

bool ZipVolumeStore::isClosed() const
{
    if (!(m_state & Opened))
        return true;
    // close() leaves Opened set, so for a managed file the device itself has to tell whether the
    // archive is closed.
    if (m_state & ManagedFile)
        return !m_file || m_file->isClosed();
    return false;
}

std::wstring ZipVolumeStore::filePath() const
{
    return m_file ? m_file->filePath() : std::wstring();
}

void ZipVolumeStore::throwError(int code) const
{
    ZipError::throwException(code, filePath());
}

// Returns the full size or throws, so callers need not check for a short count. With 4 of 10 bytes
// left in one volume, the other 6 come from the next.
unsigned ZipVolumeStore::read(void* buffer, unsigned size, bool atOnce)
{
    if (size == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    unsigned done = m_file->read(out, size);
    // An empty read means that the position stands at the end of the volume, so even an atOnce
    // block may begin in the following one.
    while (done == 0) {
        if (!isSegmented())
            throwError(ZipError::BadZipFile);
        changeVolume(m_currentVolume + 1);
        done = m_file->read(out, size);
    }
    if (done == size)
        return done;
    // A binary split cuts the archive at arbitrary bytes, so there an atOnce block may straddle
    // volumes too. In other archives a short atOnce read is an error.
    if (isSegmented() && (!atOnce || isBinarySplit())) {
        for (;;) {
            changeVolume(m_currentVolume + 1);
            const unsigned more = m_file->read(out + done, size - done);
            if (more == 0)
                break;
            done += more;
            if (done == size)
                return done;
        }
    }
    throwError(ZipError::BadZipFile);
}

void ZipVolumeStore::seek(uint64_t offset, int kind)
{
    switch (kind) {
    case FromBeginning: {
        // In a binary split the offset counts from the start of the first volume across all of
        // them; otherwise it counts within the current volume. It is capped because seekInBinary()
        // takes a signed offset.
        if (isBinarySplit()) {
            changeVolume(0);
            m_file->seekToBegin();
            seekInBinary(static_cast<int64_t>(std::min<uint64_t>(offset, INT64_MAX)), true);
            return;
        }
        uint64_t target = offset;
        // Bytes in front of the archive exist in the first volume alone: with 100 of them, offset
        // 20 becomes file position 120. The check keeps the sum from wrapping.
        if (m_currentVolume == 0) {
            if (target > UINT64_MAX - m_bytesBeforeArchive)
                throwError(ZipError::BadZipFile);
            target += m_bytesBeforeArchive;
        }
        m_file->safeSeek(target, true);
        return;
    }
    case FromEnd: m_file->safeSeek(offset, false); return;
    default: break;
    }
    if (isBinarySplit()) {
        seekInBinary(static_cast<int64_t>(std::min<uint64_t>(offset, INT64_MAX)), false);
        return;
    }
    if (isExistingArchive() && isSegmented()) {
        uint64_t position = m_file->position();
        uint64_t length = m_file->length();
        // With 10 bytes left in this volume, an offset of 15 becomes 5 in the next one, and an
        // offset of 10 becomes its first byte. Capping the position at the length keeps the
        // subtraction from wrapping.
        while (offset >= length - std::min(position, length)) {
            offset -= length - std::min(position, length);
            changeVolume(m_currentVolume + 1);
            position = 0;
            length = m_file->length();
        }
    }
    if (offset > static_cast<uint64_t>(INT64_MAX))
        throwError(ZipError::BadZipFile);
    m_file->seek(static_cast<int64_t>(offset), ZipDevice::Current);
}

// Searches backwards in chunks and returns where the signature's first byte lies in the current
// volume's file, or -1. In a file of 70000 bytes with maxDepth 65536, the chunks start at 37232
// and 4464. The file position is left behind the last chunk read, so a caller has to seek to the
// result.
int64_t ZipVolumeStore::locateSignature(const char signature[4], uint64_t maxDepth)
{
    ZipBuffer buffer(m_searchBufferSize);
    uint64_t depthLeft = maxDepth;
    int matched = 0; // signature bytes matched so far, counted from its last byte
    for (;;) {
        const uint64_t fileLength = m_file->length();
        const uint64_t range = std::min(fileLength, depthLeft);
        uint64_t chunkStart = fileLength;
        uint64_t left = range;
        m_file->seekToEnd();
        while (left > 0) {
            const auto chunk = static_cast<unsigned>(std::min<uint64_t>(m_searchBufferSize, left));
            chunkStart -= chunk;
            m_file->safeSeek(chunkStart, true);
            if (m_file->read(buffer.data(), chunk) != chunk)
                throwError(ZipError::BadZipFile);
            for (unsigned i = chunk; i-- > 0;) {
                const auto byte = static_cast<char>(buffer[i]);
                if (byte == signature[3 - matched]) {
                    if (++matched == 4)
                        return static_cast<int64_t>(chunkStart + i);
                } else if (matched > 0) {
                    // The byte that breaks a match may itself be the signature's last byte and so
                    // begin a new one.
                    matched = byte == signature[3] ? 1 : 0;
                }
            }
            left -= chunk;
        }
        depthLeft -= range;
        // maxDepth covers all volumes together. Since matched is kept from one volume to the one
        // before it, a signature cut by their boundary is still found.
        if (!isBinarySplit() || depthLeft == 0 || m_currentVolume == 0 || m_currentVolume == UINT32_MAX)
            return -1;
        changeVolume(m_currentVolume - 1);
    }
}

// Buffered bytes count as written. In a binary split whose earlier volumes hold 100 and 80 bytes,
// file position 5 in the third one gives 185.
uint64_t ZipVolumeStore::position() const
{
    uint64_t result = m_file->position() + m_bytesInWriteBuffer;
    if (m_currentVolume == 0)
        result -= m_bytesBeforeArchive;
    if (isBinarySplit()) {
        const size_t earlier = std::min<size_t>(m_currentVolume, m_binaryVolumeSizes.size());
        for (size_t i = 0; i < earlier; ++i)
            result += m_binaryVolumeSizes[i];
    }
    return result;
}

void ZipVolumeStore::write(const void* buffer, unsigned size, bool atOnce)
{
    if (size == 0)
        return;
    if (m_writeBuffer.isEmpty())
        m_writeBuffer.allocate(m_writeBufferSize);
    const auto* in = static_cast<const uint8_t*>(buffer);
    // An atOnce block needs room for its whole size, other data for one byte. With 4 bytes free, a
    // plain write of 10 puts 4 here and 6 on the next volume, while an atOnce write goes to the
    // next volume undivided.
    const uint64_t needed = (atOnce && !isBinarySplit()) ? size : 1;
    while (size > 0) {
        unsigned chunk = size;
        if (isSegmented()) {
            uint64_t free = freeSpaceOnVolume();
            if (free < needed) {
                if (isSplit() && !isSpanned() && m_currentVolume == 0 && m_bytesWrittenToVolume == 0) {
                    // The first volume takes at least one whole block, whatever its size.
                    m_freeSpace = needed + m_bytesInWriteBuffer;
                } else {
                    nextVolume(needed);
                }
                free = freeSpaceOnVolume();
            }
            // At least one byte is taken even when a new volume reports no room, as a chunk of 0
            // would keep the loop from ending.
            chunk = static_cast<unsigned>(std::min<uint64_t>(size, std::max<uint64_t>(free, 1)));
        }
        unsigned left = chunk;
        while (left > 0) {
            const unsigned room = m_writeBuffer.size() - m_bytesInWriteBuffer;
            const unsigned piece = std::min(room, left);
            std::memcpy(m_writeBuffer.data() + m_bytesInWriteBuffer, in, piece);
            m_bytesInWriteBuffer += piece;
            in += piece;
            left -= piece;
            // A full buffer has to be emptied at once, or room would be 0 on the next pass and the
            // inner loop would not end.
            if (m_bytesInWriteBuffer == m_writeBuffer.size())
                flushBuffer();
        }
        size -= chunk;
    }
}

void ZipVolumeStore::flush()
{
    flushBuffer();
    m_file->flush();
}

void ZipVolumeStore::flushBuffer()
{
    if (m_bytesInWriteBuffer == 0)
        return;
    m_file->write(m_writeBuffer.data(), m_bytesInWriteBuffer);
    // In a split archive the bytes pass from the buffer count to the volume count, which leaves
    // freeSpaceOnVolume() unchanged. For a spanned one the device is measured again, and its
    // figure already reflects them.
    if (isSegmented()) {
        m_bytesWrittenToVolume += m_bytesInWriteBuffer;
        if (isSpanned())
            m_freeSpace = zipDeviceFreeSpace(filePath());
    }
    m_bytesInWriteBuffer = 0;
}

// A split volume of 1000 bytes with 600 written and 150 buffered has 250 left. The result stops at
// 0 when more is used than m_freeSpace allows.
uint64_t ZipVolumeStore::freeSpaceOnVolume() const
{
    uint64_t used = m_bytesInWriteBuffer;
    if (!isSpanned())
        used += m_bytesWrittenToVolume;
    return m_freeSpace > used ? m_freeSpace - used : 0;
}

void ZipVolumeStore::setSegmentationMode(unsigned lastVolume)
{
    // lastVolume is zero-based and is taken as the volume now open. Outside a binary split, 0
    // means a single file, and the mask clears every segmentation bit.
    if (!isBinarySplit()) {
        m_currentVolume = lastVolume;
        if (lastVolume == 0) {
            m_state &= ~0xF0u;
            return;
        }
    }
    if (!isSegmented())
        m_state |= zipIsDriveRemovable(filePath()) ? Spanned : Split;
    if (isSpanned()) {
        m_callbackInUse = m_spannedCallback;
        if (!m_callbackInUse)
            throwError(ZipError::NoCallback);
    } else {
        ensureNamesHandler();
        if (!isBinarySplit())
            m_lastVolume = lastVolume;
        m_callbackInUse = m_splitCallback;
    }
    // No bytes may be waiting at this point, since their count is not reset. write() allocates the
    // buffer again when it finds it empty.
    m_writeBuffer.release();
}

// The state must already tell whether the split is binary, because an existing handler is kept as
// it is. Its initialize() runs on each call, so that it follows the current m_archivePath.
void ZipVolumeStore::ensureNamesHandler()
{
    if (!isSplit())
        return;
    if (!m_namesHandler) {
        if (isBinarySplit())
            m_namesHandler = new ZipBinaryVolumeNamer();
        else
            m_namesHandler = new ZipRegularVolumeNamer(L"zip");
        m_ownsNamesHandler = true;
    }
    m_namesHandler->initialize(m_archivePath);
}

// Needs a callback in use, with m_path already set by the caller. Numbers passed to it are
// one-based: index 4 is announced as volume 5. A refusal leaves by exception, which is what ends
// the retry loops of the callers.
void ZipVolumeStore::callVolumeCallback(uint64_t progress, int reason)
{
    m_callbackInUse->m_volumeNeeded = m_currentVolume + 1;
    m_callbackInUse->m_reason = reason;
    if (!m_callbackInUse->callback(progress, m_currentVolume + 1))
        ZipError::throwException(ZipError::AbortedDiskChange, m_callbackInUse->m_path);
}

void ZipVolumeStore::openVolumeForReading(const std::wstring& name)
{
    // A file that cannot open anything by name (an archive in memory) has no further volumes.
    if (!m_file->open(name.c_str(), ZipDevice::ShareDenyWrite | ZipDevice::NoTruncate, true))
        ZipError::throwException(ZipError::BadZipFile, name);
}

void ZipVolumeStore::changeVolume(unsigned volume)
{
    if (volume == m_currentVolume || !isSegmented())
        return;
    // The index changes first because callVolumeCallback() derives the requested number from it;
    // it keeps the new value if a later step throws.
    m_currentVolume = volume;
    std::wstring name;
    if (isSpanned()) {
        name = m_file->filePath();
        // The file is closed before the callback runs, so that the medium under the same path can
        // be exchanged.
        m_file->close();
        if (m_callbackInUse) {
            m_callbackInUse->m_path = name;
            callVolumeCallback(0, ZipVolumeCallback::VolumeNeeded);
            name = m_callbackInUse->m_path;
        }
    } else {
        if (!m_namesHandler)
            throwError(ZipError::Generic);
        const bool last = volume == m_lastVolume;
        const int flags = (last ? ZipVolumeNamer::LastVolume : 0)
                          | (isExistingArchive() ? ZipVolumeNamer::ExistingArchive : 0);
        name = m_namesHandler->volumeName(m_archivePath, volume + 1, flags);
        if (m_callbackInUse) {
            const uint64_t progress = last ? UINT64_MAX : 0;
            m_callbackInUse->m_path = name;
            callVolumeCallback(progress, ZipVolumeCallback::VolumeNeeded);
            // The callback may have set another path, so the check is repeated on whatever m_path
            // holds now.
            while (zipFileExists(m_callbackInUse->m_path) != 1)
                callVolumeCallback(progress, ZipVolumeCallback::FileMissing);
            name = m_callbackInUse->m_path;
        }
        m_file->close();
    }
    openVolumeForReading(name);
}

void ZipVolumeStore::nextVolume(uint64_t bytesNeeded)
{
    flushBuffer();
    if (isSpanned())
        m_freeSpace = zipDeviceFreeSpace(filePath());
    // The number advances only when the volume received data; an empty one is replaced under its
    // own number. The flush above has to come first, as it updates this count.
    if (m_bytesWrittenToVolume > 0) {
        if (m_currentVolume + 1 >= UINT32_MAX - 1)
            throwError(ZipError::TooManyVolumes);
        ++m_currentVolume;
    }
    std::wstring name;
    if (isSpanned()) {
        name = m_archivePath;
    } else {
        if (!m_namesHandler)
            throwError(ZipError::Generic);
        name = m_namesHandler->volumeName(m_archivePath, m_currentVolume + 1, 0);
    }
    if (!m_file->isClosed()) {
        m_file->flush();
        // The length is final only after the flushes and can be read only before the close.
        // position() and seekInBinary() rely on it later.
        if (isBinarySplit())
            m_binaryVolumeSizes.push_back(m_file->length());
        m_file->close();
    }
    m_bytesWrittenToVolume = 0;
    const unsigned createFlags = ZipDevice::ReadWrite | ZipDevice::ShareDenyWrite | ZipDevice::Create;
    if (m_callbackInUse) {
        m_callbackInUse->m_path = name;
        callVolumeCallback(bytesNeeded, ZipVolumeCallback::NewVolumeNeeded);
        // A path where a file already exists is not accepted; the callback has to change it,
        // remove the file or refuse.
        while (zipFileExists(m_callbackInUse->m_path) == 1)
            callVolumeCallback(bytesNeeded, ZipVolumeCallback::FileExists);
        if (isSpanned()) {
            std::wstring label;
            // Volume index 4 gets the label "pkback# 005".
            formatWide(label, L"pkback# %.3d", static_cast<int>(m_currentVolume + 1));
            while (!zipSetVolumeLabel(m_callbackInUse->m_path, label))
                callVolumeCallback(bytesNeeded, ZipVolumeCallback::CannotSetLabel);
        }
        while (!m_file->open(m_callbackInUse->m_path.c_str(), createFlags, false))
            callVolumeCallback(bytesNeeded, ZipVolumeCallback::CannotCreate);
        m_freeSpace = isSpanned() ? zipDeviceFreeSpace(m_callbackInUse->m_path) : m_splitVolumeSize;
        return;
    }
    if (isSpanned())
        throwError(ZipError::InternalError);
    m_freeSpace = m_splitVolumeSize;
    if (!m_file->open(name.c_str(), createFlags, true))
        ZipError::throwException(ZipError::InternalError, name);
}

// Moves across volumes by the recorded sizes, relative to the current position or, with
// fromVolumeStart, to the start of the current volume.
void ZipVolumeStore::seekInBinary(int64_t offset, bool fromVolumeStart)
{
    if (fromVolumeStart)
        m_file->seekToBegin();
    const uint64_t position = m_file->position();
    if (offset < 0) {
        // Adding 1 before the negation keeps INT64_MIN from overflowing.
        uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
        if (back <= position) {
            m_file->seek(offset, ZipDevice::Current);
            return;
        }
        // What remains is counted back from the end of the previous volume: at position 10, an
        // offset of -50 leaves 40, which in a previous volume of 100 bytes lands on 60.
        back -= position;
        for (;;) {
            if (m_currentVolume == 0 || m_currentVolume - 1 >= m_binaryVolumeSizes.size())
                throwError(ZipError::Generic);
            const uint64_t size = m_binaryVolumeSizes[m_currentVolume - 1];
            changeVolume(m_currentVolume - 1);
            if (back <= size) {
                m_file->seek(-static_cast<int64_t>(back), ZipDevice::End);
                return;
            }
            back -= size;
        }
    }
    uint64_t forward = static_cast<uint64_t>(offset);
    uint64_t length = m_file->length();
    uint64_t at = std::min(position, length);
    // With recorded sizes of 100 and 100, offset 250 from the start passes two volumes and ends at
    // byte 50 of the third. A volume without a recorded size is not left, so the rest becomes an
    // offset inside it.
    while (forward >= length - at && m_currentVolume < m_binaryVolumeSizes.size()) {
        forward -= length - at;
        changeVolume(m_currentVolume + 1);
        at = 0;
        length = m_file->length();
    }
    m_file->seek(static_cast<int64_t>(forward), ZipDevice::Current);
}
