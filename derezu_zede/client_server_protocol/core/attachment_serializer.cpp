#include "attachment_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "entity_list_reader.h"

#include <QDebug>

using client_server_protocol_impl::EntityListReader;
using client_server_protocol_impl::EntityListWriter;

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
    return EntityListReader::readEntities<Attachment>(bytes, attachments, &AttachmentSerializer::fromByteArray,
                                                      "Empty element in an attachment set");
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
    return EntityListWriter::writeEntities<Attachment>(attachments, &AttachmentSerializer::toByteArray);
}

} // namespace client_server_protocol
