/*
 * Keeps attachment files by id and closes idle ones through a single-shot timer that each file
 * owns as a child. attachmentFile creates both on demand and starts the timer;
 * onAttachmentFileTimeout goes from the timer back to its parent file and drops it. A pointer
 * handed out is good only until forget, the timeout or the pool's destruction.
 */
#include "attachment_file_pool.h"

#include "attachment_file.h"
#include "attachment_file_layout.h"
#include "green_timer.h"

#include <QDebug>

namespace attachment_file_storage_impl {

namespace {

const QString kTimeoutTimerName = QStringLiteral("timeoutTimer");

} // namespace

AttachmentFilePool::AttachmentFilePool(const QString &attachmentsDir, QObject *parent)
    : QObject(parent)
    , m_attachmentsDir(attachmentsDir)
{
}

AttachmentFilePool::~AttachmentFilePool()
{
    // The files are created without a parent, so the pool deletes them itself; their timers go
    // with them.
    qDeleteAll(m_files);
}

AttachmentFile *AttachmentFilePool::attachmentFile(qint64 attachmentId)
{
    // A reference into the hash: a new id gets a null entry, which the assignment below fills.
    AttachmentFile *&file = m_files[attachmentId];
    if (!file)
        file = new AttachmentFile(attachmentId, AttachmentFileLayout::filePath(m_attachmentsDir, attachmentId),
                                  m_maxBytesPerWrite);
    auto *timer = file->findChild<GreenTimer *>(kTimeoutTimerName, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new GreenTimer(file);
        timer->setObjectName(kTimeoutTimerName);
        timer->setSingleShot(true);
        connect(timer, &GreenTimer::timeout, this, &AttachmentFilePool::onAttachmentFileTimeout);
    }
    timer->start(m_idleCloseIntervalMsec);
    return file;
}

void AttachmentFilePool::setMaxBytesPerWriteForTest(qint64 bytes)
{
    m_maxBytesPerWrite = bytes;
    for (AttachmentFile *file : std::as_const(m_files))
        file->setMaxBytesPerWrite(bytes);
}

void AttachmentFilePool::forget(qint64 attachmentId)
{
    // For an id not held, take gives null and the delete does nothing.
    delete m_files.take(attachmentId);
}

void AttachmentFilePool::onAttachmentFileTimeout()
{
    auto *timer = qobject_cast<GreenTimer *>(sender());
    if (!timer) {
        qCritical() << "GreenTimer type expected";
        return;
    }
    auto *file = qobject_cast<AttachmentFile *>(timer->parent());
    if (!file) {
        qCritical() << "AttachmentFile type expected";
        return;
    }
    m_files.remove(file->attachmentId());
    // The timer is still delivering its timeout: it leaves the file and goes on a later turn.
    timer->setParent(nullptr);
    delete file;
    timer->deleteLater();
}

} // namespace attachment_file_storage_impl
