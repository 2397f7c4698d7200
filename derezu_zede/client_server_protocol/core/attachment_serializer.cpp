#include "attachment_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "entity_list_reader.h"

#include <QDebug>

using client_server_protocol_impl::EntityListReader;

namespace client_server_protocol {

bool AttachmentSerializer::fromByteArray(const QByteArray &bytes, Attachment *attachment)
{
    if (bytes.isEmpty()) {
        *attachment = Attachment();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 attachmentId = reader.readInt64();
    const qint64 textMessageId = reader.readInt64();
    const qint64 roomId = reader.readInt64();
    const qint8 state = reader.readInt8();
    const QString fileName = reader.readString();
    const qint64 fileSize = reader.readInt64();
    const QByteArray fileChecksum = reader.readByteArray();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *attachment = Attachment(attachmentId, textMessageId, roomId, AttachmentState::fromInt(state), fileName, fileSize,
                             fileChecksum, AttachmentProperties::fromByteArray(properties), createdUtcMillis,
                             lastModifiedUtcMillis);
    return true;
}

bool AttachmentSerializer::fromByteArray(const QByteArray &bytes, AttachmentSet *attachments)
{
    QList<Attachment> list;
    QString errorText;
    const bool ok = EntityListReader::forEachElement(bytes, &errorText, [&list](const QByteArray &element) {
        // A set holds real attachments only: a null one (an empty element) has no id to be kept under.
        if (element.isEmpty()) {
            qCritical() << "Empty element in an attachment set";
            return false;
        }
        Attachment attachment;
        if (!fromByteArray(element, &attachment))
            return false;
        list.append(attachment);
        return true;
    });
    if (!ok) {
        if (!errorText.isEmpty())
            qCritical().noquote() << errorText;
        return false;
    }
    *attachments = AttachmentSet(list);
    return true;
}

QByteArray AttachmentSerializer::toByteArray(const Attachment &attachment)
{
    if (attachment.isNull())
        return QByteArray();
    ArgList args;
    args.appendInt64(attachment.attachmentId());
    args.appendInt64(attachment.textMessageId());
    args.appendInt64(attachment.roomId());
    args.appendInt8(static_cast<qint8>(attachment.attachmentState().toInt()));
    args.appendString(attachment.fileName());
    args.appendInt64(attachment.fileSize());
    args.appendByteArray(attachment.fileChecksum());
    args.appendByteArray(attachment.properties().toByteArray());
    args.appendInt64(attachment.createdUtcMillis());
    args.appendInt64(attachment.lastModifiedUtcMillis());
    return args.toByteArray();
}

QByteArray AttachmentSerializer::toByteArray(const AttachmentSet &attachments)
{
    ArgList args;
    for (const Attachment &attachment : attachments)
        args.appendByteArray(toByteArray(attachment));
    return args.toByteArray();
}

} // namespace client_server_protocol
