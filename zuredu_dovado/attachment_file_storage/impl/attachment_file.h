#pragma once

#include "append_attachment_chunk_error.h"

#include <QByteArray>
#include <QFile>
#include <QObject>

namespace attachment_file_storage_impl {

// One attachment's stored file, kept open between the chunks of a transfer. It is opened on first use: read-only
// by a read, read-write by a write (a read-only handle met by a write is reopened for writing). Writes are
// unbuffered and flushed per chunk, so an acknowledged chunk is on disk.
class AttachmentFile : public QObject
{
    Q_OBJECT

public:
    // maxBytesPerWrite: the most one write accepts (0: no limit); only tests set it, to see partial writes.
    AttachmentFile(qint64 attachmentId, const QString &filePath, qint64 maxBytesPerWrite = 0);

    qint64 attachmentId() const { return m_attachmentId; }
    // The bytes the file holds now; 0 when there is none.
    qint64 size() const { return m_file.size(); }
    void setMaxBytesPerWrite(qint64 bytes) { m_maxBytesPerWrite = bytes; }

    // Up to chunkLength bytes at chunkOffset, fewer at or past the end of the file. chunkData is set only on
    // success.
    bool readAttachmentChunk(qint64 chunkOffset, int chunkLength, QByteArray *chunkData);

    // Writes the chunk at chunkOffset, which may restart inside the file (the tail from there is cut off first)
    // but never leave a gap, and never lets the file grow past the size the client declared.
    // numberOfBytesWritten: what the write accepted, possibly less than the chunk.
    AppendAttachmentChunkError writeAttachmentChunk(qint64 chunkOffset, const QByteArray &chunkData,
                                                    qint64 attachmentFileSizeReportedByClient,
                                                    qint64 *numberOfBytesWritten);

private:
    bool openForWriting();

    qint64 m_attachmentId;
    QFile m_file;
    qint64 m_maxBytesPerWrite;
};

} // namespace attachment_file_storage_impl
