#include "attachment/attachment_handler_util.h"

#include "engine.h"
#include "user_to_room_relation_engine.h"

#include <QDateTime>

namespace network_message_processor_impl {

qint64 AttachmentHandlerUtil::nowUtcMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

namespace {

// The explicit direction marks, embeddings, overrides and isolates: "invoice<U+202E>fdp.exe" is shown as
// "invoiceexe.pdf".
bool isDirectionControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F;
}

} // namespace

QString AttachmentHandlerUtil::fileNameError(const QString &fileName)
{
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("Attachment filename cannot contain control characters");
        if (isDirectionControl(c.unicode()))
            return QStringLiteral("Attachment filename cannot contain text direction controls");
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("Attachment filename cannot contain path separators");
    }
    // A UTF-16 unit takes at most three bytes of UTF-8: short names pass without being converted.
    if (fileName.size() * 3 > MaxFileNameUtf8Bytes) {
        const qsizetype utf8Bytes = fileName.toUtf8().size();
        if (utf8Bytes > MaxFileNameUtf8Bytes) {
            return QStringLiteral("Attachment filename too long: %1 bytes of UTF-8, at most %2 allowed")
                .arg(utf8Bytes)
                .arg(MaxFileNameUtf8Bytes);
        }
    }
    return QString();
}

QString AttachmentHandlerUtil::reopeningRefusal(const Attachment &attachment)
{
    if (attachment.attachmentState() != AttachmentState::ChecksumVerificationOnServerSideInProgress)
        return QString();
    return QStringLiteral("The upload cannot be reopened while the server verifies the attachment's checksum");
}

namespace {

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
    return changed(attachment, attachment.fileName(), fileChecksum, attachmentState, attachment.properties());
}

Attachment AttachmentHandlerUtil::withThumbnail(const Attachment &attachment)
{
    AttachmentProperties properties = attachment.properties();
    properties.setHasThumbnail(true);
    return changed(attachment, attachment.fileName(), attachment.fileChecksum(), attachment.attachmentState(),
                   properties);
}

} // namespace network_message_processor_impl
