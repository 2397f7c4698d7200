/*
 * Gives the upload and download tasks their filled constructors and their text form. Both
 * constructors clear the null flag, and both toString methods pass the task to one shared
 * template, so the two texts follow the same layout.
 */
#include "attachment_transfer_task.h"

#include "to_string_builder.h"

namespace {

// Fits both task classes because they offer the same four accessors. A null task is not cut short:
// its remaining fields are printed after the null flag.
template <typename Task>
QString taskToString(const QString &className, const Task &task)
{
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), task.isNull());
    builder.add(QStringLiteral("m_attachmentId"), QString::number(task.attachmentId()));
    builder.add(QStringLiteral("m_filePathName"), task.filePathName());
    builder.add(QStringLiteral("m_state.name()"), task.state().name());
    return builder.toString();
}

} // namespace

AttachmentUploadTask::AttachmentUploadTask(qint64 attachmentId, const QString &filePathName,
                                           const AttachmentUploadTaskState &state)
    : m_isNull(false)
    , m_attachmentId(attachmentId)
    , m_filePathName(filePathName)
    , m_state(state)
{
}

QString AttachmentUploadTask::toString() const
{
    return taskToString(QStringLiteral("AttachmentUploadTask"), *this);
}

AttachmentDownloadTask::AttachmentDownloadTask(qint64 attachmentId, const QString &filePathName,
                                               const AttachmentDownloadTaskState &state)
    : m_isNull(false)
    , m_attachmentId(attachmentId)
    , m_filePathName(filePathName)
    , m_state(state)
{
}

QString AttachmentDownloadTask::toString() const
{
    return taskToString(QStringLiteral("AttachmentDownloadTask"), *this);
}
