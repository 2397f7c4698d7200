/*
 * Holds the checks that attachment handlers have in common and builds the changed records they go
 * on to store. A check returns a refusal text, and an empty string means the handler may go on.
 * The functions that change a record all end in changed(), which builds a new one and leaves the
 * one passed in as it was, so a change takes effect only once the caller stores the result.
 */
#include "attachment/attachment_handler_util.h"

#include "attachment_engine.h"
#include "create_attachment_request.h"
#include "engine.h"
#include "user_to_room_relation_engine.h"

#include <QDateTime>

namespace network_message_processor_impl {

qint64 AttachmentHandlerUtil::nowUtcMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString AttachmentHandlerUtil::fileNameError(const QString &fileName)
{
    return AttachmentFileName::error(fileName);
}

QString AttachmentHandlerUtil::reopeningRefusal(const Attachment &attachment)
{
    if (attachment.attachmentState() != AttachmentState::ChecksumVerificationOnServerSideInProgress)
        return QString();
    return QStringLiteral("The upload cannot be reopened while the server verifies the attachment's checksum");
}

QString AttachmentHandlerUtil::attachmentCountRefusal(Engine *engine, qint64 textMessageId)
{
    constexpr int limit = client_server_protocol::CreateAttachmentRequest::MaxAttachmentsPerTextMessage;
    // This counts the attachments already there, so the comparison is strict: with limit - 1 of
    // them one more still fits, with limit it is refused.
    if (engine->attachmentEngine()->attachmentsByTextMessageId(textMessageId).attachments().size() < limit)
        return QString();
    return QStringLiteral("A text message takes at most %1 attachments").arg(limit);
}

namespace {

// Carries over the ids, the file size and the creation time. The constructor goes by position,
// with the creation and modification times last.
Attachment changed(const Attachment &a, const QString &fileName, const QByteArray &fileChecksum,
                   const AttachmentState &attachmentState, const AttachmentProperties &properties)
{
    return Attachment(a.attachmentId(), a.textMessageId(), a.roomId(), attachmentState, fileName, a.fileSize(),
                      fileChecksum, properties, a.createdUtcMillis(), AttachmentHandlerUtil::nowUtcMillis());
}

} // namespace

Attachment AttachmentHandlerUtil::withFileName(const Attachment &attachment, const QString &fileName)
{
    return changed(attachment, fileName, attachment.fileChecksum(), attachment.attachmentState(),
                   attachment.properties());
}

Attachment AttachmentHandlerUtil::withChecksum(const Attachment &attachment, const QByteArray &fileChecksum,
                                               const AttachmentState &attachmentState)
{
    // Checksum and state go into one record, so that storing it changes both together.
    return changed(attachment, attachment.fileName(), fileChecksum, attachmentState, attachment.properties());
}

Attachment AttachmentHandlerUtil::withThumbnail(const Attachment &attachment)
{
    // Setting the flag on a copy keeps the other properties as they were.
    AttachmentProperties properties = attachment.properties();
    properties.setHasThumbnail(true);
    return changed(attachment, attachment.fileName(), attachment.fileChecksum(), attachment.attachmentState(),
                   properties);
}

} // namespace network_message_processor_impl
