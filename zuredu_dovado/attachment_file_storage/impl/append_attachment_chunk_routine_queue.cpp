/*
 * Keeps a list of chunk routines per attachment, whose first entry is the one at work. A routine
 * holds its place until it is destroyed, not just until it has answered; its destructor signal
 * removes it and starts the next. Lists that run empty are erased, so a later chunk of that
 * attachment starts at once.
 */
#include "append_attachment_chunk_routine_queue.h"

#include "append_attachment_chunk_routine.h"
#include "to_string_builder.h"

#include <QDebug>
#include <QStringList>

namespace attachment_file_storage_impl {

AppendAttachmentChunkRoutineQueue::~AppendAttachmentChunkRoutineQueue()
{
    // Deleting a routine would start the next one of its attachment; none may start now.
    m_isBeingDestroyed = true;
    // The signals of the deleted routines still arrive here, but the handler returns on the flag,
    // so the lists being walked stay unchanged.
    const auto hash = std::exchange(m_hash, {});
    for (const QList<AppendAttachmentChunkRoutine *> &routines : hash)
        qDeleteAll(routines);
}

void AppendAttachmentChunkRoutineQueue::scheduleExecution(AppendAttachmentChunkRoutine *routine)
{
    // The incoming chunk's own size is not counted: with exactly 134217728 bytes waiting it is
    // still accepted, with one more it is refused. A refused routine is neither connected nor
    // listed, so its deletion starts nothing.
    if (summaryChunkDataSize() > kMaxSummaryChunkDataSize) {
        qCritical() << "Max summaryChunkDataSize exceeded;" << toString();
        routine->finish(AppendAttachmentChunkError::FileWriteError);
        return;
    }
    const qint64 attachmentId = routine->attachmentId();
    connect(routine, &AppendAttachmentChunkRoutine::isAboutToBeDestroyed, this,
            [this, routine, attachmentId]() { onRoutineAboutToBeDestroyed(routine, attachmentId); });
    QList<AppendAttachmentChunkRoutine *> &routines = m_hash[attachmentId];
    // A size of 1 means that nothing runs for this attachment; otherwise the deletion of the
    // routines ahead brings this one its turn.
    routines.append(routine);
    if (routines.size() == 1)
        routine->startAndDeleteLater();
}

void AppendAttachmentChunkRoutineQueue::onRoutineAboutToBeDestroyed(AppendAttachmentChunkRoutine *routine,
                                                                    qint64 attachmentId)
{
    if (m_isBeingDestroyed)
        return;
    auto it = m_hash.find(attachmentId);
    if (it == m_hash.end())
        return;
    // From [A, B, C], the end of A leaves [B, C] and starts B. This relies on the destroyed
    // routine being the first, as otherwise one already at work would be started again.
    it->removeAll(routine);
    if (it->isEmpty()) {
        m_hash.erase(it);
        return;
    }
    it->first()->startAndDeleteLater();
}

// A partly written chunk counts with its rest, a completely written one with 0 while it awaits
// deletion.
qint64 AppendAttachmentChunkRoutineQueue::summaryChunkDataSize() const
{
    qint64 sum = 0;
    for (const QList<AppendAttachmentChunkRoutine *> &routines : m_hash) {
        for (const AppendAttachmentChunkRoutine *routine : routines)
            sum += routine->remainingChunkDataSize();
    }
    return sum;
}

// Includes routines that have finished but are not yet deleted.
int AppendAttachmentChunkRoutineQueue::routineCount() const
{
    int count = 0;
    for (const QList<AppendAttachmentChunkRoutine *> &routines : m_hash)
        count += routines.size();
    return count;
}

// Lists each attachment id with its number of routines, for example {7:2, 9:1}, in the hash's
// unspecified order.
QString AppendAttachmentChunkRoutineQueue::toString() const
{
    QStringList entries;
    for (auto it = m_hash.cbegin(); it != m_hash.cend(); ++it)
        entries.append(QString::number(it.key()) + QLatin1Char(':') + QString::number(it->size()));
    ToStringBuilder builder(QStringLiteral("attachment_file_storage_impl::AppendAttachmentChunkRoutineQueue::toString"));
    builder.add(QStringLiteral("m_hash"), QLatin1Char('{') + entries.join(QLatin1String(", ")) + QLatin1Char('}'));
    builder.add(QStringLiteral("summaryChunkDataSize()"), QString::number(summaryChunkDataSize()));
    return builder.toString();
}

} // namespace attachment_file_storage_impl
