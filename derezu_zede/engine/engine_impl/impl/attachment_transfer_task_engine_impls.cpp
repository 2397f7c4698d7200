/*
 * Keeps the upload and download tasks of attachments through two engines built alike: a change
 * looks up the stored task, logs a critical line and stops if the precondition fails, and
 * otherwise writes through the DAO and emits engineEvent. The bulk deletions run through the
 * single deletion, so each removed task gets its own event. The download engine also sweeps on a
 * timer, deleting completed tasks whose local file or attachment no longer matches them.
 */
#include "attachment_transfer_task_engine_impls.h"

#include "attachment_dao.h"
#include "attachment_download_task_dao.h"
#include "attachment_engine_events.h"
#include "attachment_upload_task_dao.h"
#include "engine.h"
#include "engine_text.h"
#include "storage.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

namespace engine_impl {

// Upload tasks

AttachmentUploadTaskEngineImpl::AttachmentUploadTaskEngineImpl(Storage *storage, Engine *engine)
    : AttachmentUploadTaskEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

void AttachmentUploadTaskEngineImpl::createAttachmentUploadTask(const AttachmentUploadTask &task)
{
    // The attachment is fetched whole, not just tested for existence, because the event carries it
    // along with the task.
    const Attachment attachment = m_storage->attachmentDao()->selectAttachmentByAttachmentId(task.attachmentId());
    if (attachment.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << task.attachmentId();
        return;
    }
    AttachmentUploadTaskDao *dao = m_storage->attachmentUploadTaskDao();
    // This check is what keeps creation from overwriting: the DAO call below replaces an existing
    // row without complaint.
    if (!dao->selectAttachmentUploadTaskByAttachmentId(task.attachmentId()).isNull()) {
        qCritical() << "AttachmentUploadTask is already created for this attachment:" << attachment.toString();
        return;
    }
    dao->insertOrReplaceAttachmentUploadTask(task);

    const AttachmentUploadTaskCreatedEngineEvent event(task, attachment);
    emit engineEvent(event);
}

void AttachmentUploadTaskEngineImpl::updateAttachmentUploadTask(const AttachmentUploadTask &task)
{
    // Without this lookup the insert-or-replace below would create a task where there was none.
    // The old task also goes into the event, so listeners can compare the two versions.
    const AttachmentUploadTask oldTask = attachmentUploadTaskByAttachmentId(task.attachmentId());
    if (oldTask.isNull()) {
        qCritical() << "AttachmentUploadTask not found by attachmentId=" << task.attachmentId();
        return;
    }
    m_storage->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(task);

    const AttachmentUploadTaskUpdatedEngineEvent event(task, oldTask);
    emit engineEvent(event);
}

void AttachmentUploadTaskEngineImpl::deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    AttachmentUploadTaskDao *dao = m_storage->attachmentUploadTaskDao();
    // Read before the deletion, as the event carries the whole deleted task and not just its id.
    const AttachmentUploadTask oldTask = dao->selectAttachmentUploadTaskByAttachmentId(attachmentId);
    if (oldTask.isNull()) {
        qCritical() << "AttachmentUploadTask not found by attachmentId=" << attachmentId;
        return;
    }
    dao->deleteAttachmentUploadTaskByAttachmentId(attachmentId);

    const AttachmentUploadTaskDeletedEngineEvent event(oldTask);
    emit engineEvent(event);
}

void AttachmentUploadTaskEngineImpl::deleteAttachmentUploadTasksByAttachmentIds(const FlatSet<qint64> &attachmentIds)
{
    // Walks the few tasks there are instead of looking up every id of a large deletion.
    const QList<AttachmentUploadTask> tasks = allAttachmentUploadTasks();
    // The list is a copy, so deleting inside the loop does not disturb it. With ids 3, 5 and 9
    // given and tasks for 5 and 8, only the task of 5 is deleted; 3 and 9 never reach the single
    // deletion, which would log them as not found.
    for (const AttachmentUploadTask &task : tasks) {
        if (attachmentIds.contains(task.attachmentId()))
            deleteAttachmentUploadTaskByAttachmentId(task.attachmentId());
    }
}

AttachmentUploadTask AttachmentUploadTaskEngineImpl::attachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    return m_storage->attachmentUploadTaskDao()->selectAttachmentUploadTaskByAttachmentId(attachmentId);
}

QList<AttachmentUploadTask> AttachmentUploadTaskEngineImpl::allAttachmentUploadTasks()
{
    return m_storage->attachmentUploadTaskDao()->selectAllAttachmentUploadTasks();
}

// Download tasks

AttachmentDownloadTaskEngineImpl::AttachmentDownloadTaskEngineImpl(Storage *storage, Engine *engine)
    : AttachmentDownloadTaskEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
    , m_sweepTimer(new QTimer(this))
{
    // The timer is a child of this engine and repeats until the engine is destroyed. The first
    // sweep comes one full interval after construction, and only while the thread runs its event
    // loop.
    connect(m_sweepTimer, &QTimer::timeout, this,
            &AttachmentDownloadTaskEngineImpl::deleteDanglingAttachmentDownloadTasks);
    m_sweepTimer->setInterval(kSweepIntervalMillis);
    m_sweepTimer->start();
}

void AttachmentDownloadTaskEngineImpl::createAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    const Attachment attachment = m_storage->attachmentDao()->selectAttachmentByAttachmentId(task.attachmentId());
    if (attachment.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << task.attachmentId();
        return;
    }
    AttachmentDownloadTaskDao *dao = m_storage->attachmentDownloadTaskDao();
    // Needed for the same reason as with uploads: the write below would replace the existing task
    // and its state.
    if (!dao->selectAttachmentDownloadTaskByAttachmentId(task.attachmentId()).isNull()) {
        qCritical() << "AttachmentDownloadTask is already created for this attachment:" << attachment.toString();
        return;
    }
    dao->insertOrReplaceAttachmentDownloadTask(task);

    const AttachmentDownloadTaskCreatedEngineEvent event(task, attachment);
    emit engineEvent(event);
}

void AttachmentDownloadTaskEngineImpl::updateAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    // Only the task has to exist here; unlike creation, an update does not look the attachment up
    // again.
    const AttachmentDownloadTask oldTask = attachmentDownloadTaskByAttachmentId(task.attachmentId());
    if (oldTask.isNull()) {
        qCritical() << "AttachmentDownloadTask not found by attachmentId=" << task.attachmentId();
        return;
    }
    m_storage->attachmentDownloadTaskDao()->insertOrReplaceAttachmentDownloadTask(task);

    const AttachmentDownloadTaskUpdatedEngineEvent event(task, oldTask);
    emit engineEvent(event);
}

void AttachmentDownloadTaskEngineImpl::deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    AttachmentDownloadTaskDao *dao = m_storage->attachmentDownloadTaskDao();
    // A second deletion of the same task ends here with a critical line and emits no event.
    const AttachmentDownloadTask oldTask = dao->selectAttachmentDownloadTaskByAttachmentId(attachmentId);
    if (oldTask.isNull()) {
        qCritical() << "AttachmentDownloadTask not found by attachmentId=" << attachmentId;
        return;
    }
    dao->deleteAttachmentDownloadTaskByAttachmentId(attachmentId);

    const AttachmentDownloadTaskDeletedEngineEvent event(oldTask);
    emit engineEvent(event);
}

void AttachmentDownloadTaskEngineImpl::deleteAttachmentDownloadTasksByAttachmentIds(
    const FlatSet<qint64> &attachmentIds)
{
    // Walks the few tasks there are instead of looking up every id of a large deletion.
    const QList<AttachmentDownloadTask> tasks = allAttachmentDownloadTasks();
    // Starting from the tasks also means that an id without one is passed over and logs nothing.
    for (const AttachmentDownloadTask &task : tasks) {
        if (attachmentIds.contains(task.attachmentId()))
            deleteAttachmentDownloadTaskByAttachmentId(task.attachmentId());
    }
}

AttachmentDownloadTask AttachmentDownloadTaskEngineImpl::attachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    return m_storage->attachmentDownloadTaskDao()->selectAttachmentDownloadTaskByAttachmentId(attachmentId);
}

QList<AttachmentDownloadTask> AttachmentDownloadTaskEngineImpl::allAttachmentDownloadTasks()
{
    return m_storage->attachmentDownloadTaskDao()->selectAllAttachmentDownloadTasks();
}

void AttachmentDownloadTaskEngineImpl::deleteDanglingAttachmentDownloadTasks()
{
    // The sweep works on a copy of the list and uses the ordinary deletion, so listeners hear of a
    // swept task just as they hear of one deleted on request.
    const QList<AttachmentDownloadTask> tasks = allAttachmentDownloadTasks();
    for (const AttachmentDownloadTask &task : tasks) {
        if (isDangling(task))
            deleteAttachmentDownloadTaskByAttachmentId(task.attachmentId());
    }
}

// Checks in order of cost and need: the state first, then the file, and the attachment's row only
// when the file is there.
bool AttachmentDownloadTaskEngineImpl::isDangling(const AttachmentDownloadTask &task) const
{
    // Before completion a missing or short file proves nothing, so such a task is kept whatever
    // the disk holds.
    if (task.state().value() != AttachmentDownloadTaskState::Completed)
        return false;
    // A path that names no regular file, or one that cannot be examined, counts as a missing file.
    const QFileInfo file(task.filePathName());
    if (!file.isFile())
        return true;
    const Attachment attachment = m_storage->attachmentDao()->selectAttachmentByAttachmentId(task.attachmentId());
    // The attachment may be gone while its task remains. This is logged as critical, unlike a
    // missing file, and the task then counts as dangling because there is no size to compare with.
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(task.attachmentId());
        return true;
    }
    // Only the sizes are compared, not the contents: for an attachment of 1000 bytes, a file of
    // 600 makes the task dangling, while any file of 1000 bytes keeps it.
    return attachment.fileSize() != file.size();
}

} // namespace engine_impl
