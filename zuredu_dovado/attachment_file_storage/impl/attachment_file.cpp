/*
 * Reads and writes chunks of one attachment's file through a single handle, opened on first use
 * and left open between calls. Reading is content with whichever mode the handle has, while
 * writing replaces a read-only handle by a read/write one. Uploads grow the file only at its end:
 * a chunk that starts earlier first cuts the file back, and one that starts later is refused. A
 * write may take just part of a chunk, and the caller comes back with the rest at the advanced
 * offset.
 */
#include "attachment_file.h"

#include "attachment_file_layout.h"
#include "full_disk_log.h"

#include <QDebug>
#include <QFileInfo>

namespace attachment_file_storage_impl {

// Opens nothing yet. A maxBytesPerWrite of 0 or less sets no limit; a positive one caps each
// write, so that a larger chunk takes several calls.
AttachmentFile::AttachmentFile(qint64 attachmentId, const QString &filePath, qint64 maxBytesPerWrite)
    : m_attachmentId(attachmentId)
    , m_file(filePath)
    , m_maxBytesPerWrite(maxBytesPerWrite)
{
}

// Returns true with fewer bytes than asked for, or none, when the file ends early; *chunkData is
// set only on success.
bool AttachmentFile::readAttachmentChunk(qint64 chunkOffset, int chunkLength, QByteArray *chunkData)
{
    if (chunkOffset < 0 || chunkLength < 0) {
        qCritical() << "Wrong chunk range:" << m_file.fileName() << "; chunkOffset:" << chunkOffset
                    << "; chunkLength:" << chunkLength;
        return false;
    }
    // Unbuffered: chunks are large, and a copy through the device buffer would only cost time.
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCritical() << "Cannot open the file for reading:" << m_file.fileName() << ";" << m_file.errorString();
        return false;
    }
    if (!m_file.seek(chunkOffset)) {
        qCritical() << "Cannot seek the file:" << m_file.fileName() << ";" << m_file.errorString()
                    << "; chunkOffset:" << chunkOffset;
        return false;
    }
    if (m_file.pos() != chunkOffset) {
        qCritical() << "m_file.pos() != chunkOffset:" << m_file.fileName() << ";" << m_file.errorString()
                    << "; m_file.pos():" << m_file.pos() << "; chunkOffset:" << chunkOffset;
        return false;
    }
    // Never more than the file still holds, whatever the request asks for.
    const qint64 available = qMax<qint64>(0, m_file.size() - chunkOffset);
    QByteArray data(qMin<qint64>(chunkLength, available), Qt::Uninitialized);
    qint64 total = 0;
    // One read may return less than asked for, so reading goes on until the array is full or a
    // count of 0 reports the end.
    while (total < data.size()) {
        const qint64 count = m_file.read(data.data() + total, data.size() - total);
        if (count < 0) {
            qCritical() << "Cannot read from the file:" << m_file.fileName() << ";" << m_file.errorString()
                        << "; chunkLength:" << chunkLength << "; chunkOffset:" << chunkOffset;
            return false;
        }
        if (count == 0)
            break;
        total += count;
    }
    // The array was allocated uninitialized: if the file turned out shorter than its size
    // promised, the unfilled tail must not reach the caller.
    data.truncate(total);
    *chunkData = data;
    return true;
}

bool AttachmentFile::openForWriting()
{
    if (m_file.isOpen()) {
        // ReadWrite contains the WriteOnly bit, so a handle opened by an earlier chunk passes and
        // is kept.
        if (m_file.openMode() & QIODevice::WriteOnly)
            return true;
        // Opened by a download within the idle period: the upload needs a handle that writes.
        m_file.close();
    }
    const QString dirPath = QFileInfo(m_file.fileName()).absolutePath();
    if (!AttachmentFileLayout::ensureDirectory(dirPath)) {
        qCritical() << "Cannot create directory:" << dirPath;
        return false;
    }
    // ReadWrite creates a missing file but keeps the bytes of an existing one, whereas WriteOnly
    // alone would truncate it and lose the chunks uploaded before. The handle also serves later
    // reads.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        qCritical() << "Cannot open the file for read/write:" << m_file.fileName() << ";" << m_file.errorString();
        return false;
    }
    return true;
}

// Checks the range, makes the file end exactly at the chunk's offset and then writes once. The
// count is 0 on every error up to the write itself; on a failed flush it is already set, so
// callers must look at the error first.
AppendAttachmentChunkError AttachmentFile::writeAttachmentChunk(qint64 chunkOffset, const QByteArray &chunkData,
                                                                qint64 attachmentFileSizeReportedByClient,
                                                                qint64 *numberOfBytesWritten)
{
    *numberOfBytesWritten = 0;
    if (chunkOffset < 0) {
        qCritical() << "Negative chunk offset:" << m_file.fileName() << "; chunkOffset:" << chunkOffset;
        return AppendAttachmentChunkError::WrongChunkOffsetError;
    }
    if (!openForWriting())
        return AppendAttachmentChunkError::FileWriteError;

    // For a file of 1000 bytes, a chunk at 1000 is appended, one at 600 first cuts the file to
    // 600, which lets a client send a part again, and one at 1200 is refused because it would
    // leave a gap. The cut comes before the length check, so a chunk refused as too long can still
    // have shortened the file.
    if (chunkOffset < m_file.size()) {
        if (!m_file.resize(chunkOffset)) {
            qCritical() << "Cannot resize file:" << m_file.fileName() << ";" << m_file.errorString()
                        << "; chunkOffset:" << chunkOffset << "; m_file.size():" << m_file.size();
            return AppendAttachmentChunkError::FileWriteError;
        }
    } else if (chunkOffset > m_file.size()) {
        qCritical() << "Chunk offset is greater than file size:" << m_file.fileName() << ";" << m_file.errorString()
                    << "; chunkOffset:" << chunkOffset << "; m_file.size():" << m_file.size();
        return AppendAttachmentChunkError::WrongChunkOffsetError;
    }
    // The size is read again after a possible cut, and the checks below rest on it.
    const qint64 fileSize = m_file.size();
    if (chunkOffset != fileSize) {
        qCritical() << "Chunk offset differs from file size:" << m_file.fileName() << ";" << m_file.errorString()
                    << "; chunkOffset:" << chunkOffset << "; m_file.size():" << fileSize;
        return AppendAttachmentChunkError::WrongChunkOffsetError;
    }
    // With 1000 bytes declared and 600 in the file, a chunk of 400 fits exactly and one of 401 is
    // refused. The file therefore cannot outgrow the declared size, which the routine compares for
    // equality to detect the last chunk.
    if (attachmentFileSizeReportedByClient < chunkData.size() + fileSize) {
        qCritical() << "chunkData too long:" << m_file.fileName() << ";" << m_file.errorString()
                    << "; attachmentFileSizeReportedByClient:" << attachmentFileSizeReportedByClient
                    << "; m_file.size():" << fileSize << "; chunkData.length():" << chunkData.size();
        return AppendAttachmentChunkError::ChunkDataTooLongError;
    }
    if (!m_file.seek(chunkOffset)) {
        qCritical() << "Cannot seek the file:" << m_file.fileName() << ";" << m_file.errorString()
                    << "; chunkOffset:" << chunkOffset;
        return AppendAttachmentChunkError::FileWriteError;
    }
    if (m_file.pos() != chunkOffset) {
        qCritical() << "m_file.pos() != chunkOffset:" << m_file.fileName() << ";" << m_file.errorString()
                    << "; m_file.pos():" << m_file.pos() << "; chunkOffset:" << chunkOffset;
        return AppendAttachmentChunkError::FileWriteError;
    }
    qint64 length = chunkData.size();
    // With a limit of 100, a chunk of 250 bytes is written as 100, 100 and 50 over three calls.
    if (m_maxBytesPerWrite > 0)
        length = qMin(length, m_maxBytesPerWrite);
    const qint64 written = m_file.write(chunkData.constData(), length);
    if (written < 0) {
        if (failedForFullDisk(m_file))
            warnFullDisk(AttachmentFileLayout::attachmentsDirOf(m_file.fileName()),
                         QStringLiteral("a chunk of attachment %1").arg(m_attachmentId), m_file.fileName(),
                         m_file.errorString());
        else
            qCritical() << "Cannot write a chunk of attachment" << m_attachmentId << ":" << m_file.fileName() << ";"
                        << m_file.errorString();
        return AppendAttachmentChunkError::FileWriteError;
    }
    *numberOfBytesWritten = written;
    // Flushing passes the data to the operating system but does not force it onto the disk; the
    // checksum calculator syncs the file before the attachment becomes ready.
    if (!m_file.flush()) {
        qCritical() << "m_file.flush() failed:" << m_file.fileName() << ";" << m_file.errorString();
        return AppendAttachmentChunkError::FileWriteError;
    }
    return AppendAttachmentChunkError::NoError;
}

} // namespace attachment_file_storage_impl
