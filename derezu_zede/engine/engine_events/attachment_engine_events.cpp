/*
 * Builds the printable text of the upload and download task events. Each toString() first turns
 * the stored tasks or attachment into strings, then hands them with their labels to one of two
 * local helpers, which fill a ToStringBuilder and return its result. Class names and labels are
 * literals, so renaming a class or member leaves the printed text unchanged until the literal is
 * edited too.
 */
#include "attachment_engine_events.h"

#include "to_string_builder.h"

namespace {

// Takes finished texts rather than entities, so uploads, downloads and attachments can share it.
// All five parameters are strings: the compiler does not notice a label swapped with its text.
QString twoEntitiesText(const QString &className, const QString &firstLabel, const QString &firstText,
                        const QString &secondLabel, const QString &secondText)
{
    ToStringBuilder builder(className);
    builder.add(firstLabel, firstText);
    builder.add(secondLabel, secondText);
    return builder.toString();
}

QString oneEntityText(const QString &className, const QString &label, const QString &text)
{
    ToStringBuilder builder(className);
    builder.add(label, text);
    return builder.toString();
}

} // namespace

QString AttachmentUploadTaskCreatedEngineEvent::toString() const
{
    return twoEntitiesText(QStringLiteral("AttachmentUploadTaskCreatedEngineEvent"),
                           QStringLiteral("m_attachmentUploadTask.toString()"), m_attachmentUploadTask.toString(),
                           QStringLiteral("m_attachment.toString()"), m_attachment.toString());
}

QString AttachmentUploadTaskUpdatedEngineEvent::toString() const
{
    // The current state goes in before the old one, the same order as in the field list and in the
    // download counterpart.
    return twoEntitiesText(QStringLiteral("AttachmentUploadTaskUpdatedEngineEvent"),
                           QStringLiteral("m_attachmentUploadTask.toString()"), m_attachmentUploadTask.toString(),
                           QStringLiteral("m_oldAttachmentUploadTask.toString()"),
                           m_oldAttachmentUploadTask.toString());
}

QString AttachmentUploadTaskDeletedEngineEvent::toString() const
{
    // A deletion has one state to show, so the one-entity helper is enough.
    return oneEntityText(QStringLiteral("AttachmentUploadTaskDeletedEngineEvent"),
                         QStringLiteral("m_deletedAttachmentUploadTask.toString()"),
                         m_deletedAttachmentUploadTask.toString());
}

QString AttachmentDownloadTaskCreatedEngineEvent::toString() const
{
    return twoEntitiesText(QStringLiteral("AttachmentDownloadTaskCreatedEngineEvent"),
                           QStringLiteral("m_attachmentDownloadTask.toString()"), m_attachmentDownloadTask.toString(),
                           QStringLiteral("m_attachment.toString()"), m_attachment.toString());
}

QString AttachmentDownloadTaskUpdatedEngineEvent::toString() const
{
    return twoEntitiesText(QStringLiteral("AttachmentDownloadTaskUpdatedEngineEvent"),
                           QStringLiteral("m_attachmentDownloadTask.toString()"), m_attachmentDownloadTask.toString(),
                           QStringLiteral("m_oldAttachmentDownloadTask.toString()"),
                           m_oldAttachmentDownloadTask.toString());
}

QString AttachmentDownloadTaskDeletedEngineEvent::toString() const
{
    return oneEntityText(QStringLiteral("AttachmentDownloadTaskDeletedEngineEvent"),
                         QStringLiteral("m_deletedAttachmentDownloadTask.toString()"),
                         m_deletedAttachmentDownloadTask.toString());
}
