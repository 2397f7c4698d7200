#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace attachment_file_storage_impl {

class AppendAttachmentChunkRoutine;

// Runs the chunk routines of one attachment strictly one after another in arrival order, those of different
// attachments independently, and bounds the chunk data waiting in memory: once more than 128 MiB wait, an
// incoming chunk is refused (answered with FileWriteError) and the waiting ones go on.
class AppendAttachmentChunkRoutineQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxSummaryChunkDataSize = 0x8000000;

    AppendAttachmentChunkRoutineQueue() = default;
    // Deletes the routines still queued; they answer nothing.
    ~AppendAttachmentChunkRoutineQueue() override;

    // Takes the routine over and starts it at once when it is the first of its attachment.
    void scheduleExecution(AppendAttachmentChunkRoutine *routine);

    // The bytes that the queued routines have still to write.
    qint64 summaryChunkDataSize() const;
    int routineCount() const;
    QString toString() const;

private:
    void onRoutineAboutToBeDestroyed(AppendAttachmentChunkRoutine *routine, qint64 attachmentId);

    QHash<qint64, QList<AppendAttachmentChunkRoutine *>> m_hash;
    bool m_isBeingDestroyed = false;
};

} // namespace attachment_file_storage_impl
