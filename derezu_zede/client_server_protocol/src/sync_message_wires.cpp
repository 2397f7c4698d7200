#include "sync_message_wires.h"

#include "attachment_serializer.h"
#include "network_message_util.h"

#include <QByteArrayView>
#include <QtEndian>

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol::sync_wires {

namespace {

constexpr qsizetype kIdSize = 8;

} // namespace

void RoomChecksumMapWire::write(ArgList &args, const QMap<qint64, QByteArray> &checksums)
{
    args.appendByteArray(NetworkMessageUtil::toByteArray(checksums));
}

QMap<qint64, QByteArray> RoomChecksumMapWire::read(ArgReader &reader)
{
    return readSerializedInPlace<QMap<qint64, QByteArray>>(reader,
                                                           [](const QByteArray &bytes, QMap<qint64, QByteArray> *map) {
                                                               return NetworkMessageUtil::fromByteArray(bytes, map);
                                                           });
}

QString RoomChecksumMapWire::text(const QMap<qint64, QByteArray> &checksums)
{
    QString text = QStringLiteral("{");
    for (auto it = checksums.cbegin(); it != checksums.cend(); ++it) {
        if (it != checksums.cbegin())
            text += QLatin1String(", ");
        text += QString::number(it.key()) + QLatin1Char(':') + QString::fromLatin1(it.value().toHex());
    }
    text += QLatin1Char('}');
    return text;
}

void EntityPageListWire::write(ArgList &args, const EntityPageList &pages)
{
    args.appendByteArray(NetworkMessageUtil::toByteArray(pages));
}

EntityPageList EntityPageListWire::read(ArgReader &reader)
{
    return readSerializedInPlace<EntityPageList>(reader, [](const QByteArray &bytes, EntityPageList *pages) {
        return NetworkMessageUtil::fromByteArray(bytes, pages);
    });
}

void EntityIdRangeWire::write(ArgList &args, const EntityIdRange &range)
{
    args.appendInt64(range.firstEntityId());
    args.appendInt64(range.lastEntityId());
}

EntityIdRange EntityIdRangeWire::read(ArgReader &reader)
{
    const qint64 firstEntityId = reader.readInt64();
    const qint64 lastEntityId = reader.readInt64();
    return EntityIdRange(firstEntityId, lastEntityId);
}

void LastModifiedMapWire::write(ArgList &args, const EntityIdToLastModifiedMap &map)
{
    args.appendByteArray(NetworkMessageUtil::toByteArray(map));
}

EntityIdToLastModifiedMap LastModifiedMapWire::read(ArgReader &reader)
{
    return readSerializedInPlace<EntityIdToLastModifiedMap>(
        reader, [](const QByteArray &bytes, EntityIdToLastModifiedMap *map) {
            return NetworkMessageUtil::fromByteArray(bytes, static_cast<QMap<qint64, qint64> *>(map));
        });
}

void PackedIdSetWire::write(ArgList &args, const FlatSet<qint64> &ids)
{
    QByteArray bytes(ids.size() * kIdSize, Qt::Uninitialized);
    char *at = bytes.data();
    for (const qint64 id : ids) {
        qToLittleEndian<qint64>(id, at);
        at += kIdSize;
    }
    args.appendByteArray(bytes);
}

FlatSet<qint64> PackedIdSetWire::read(ArgReader &reader)
{
    const QByteArrayView bytes = reader.readByteArrayView();
    if (reader.hasError())
        return {};
    QList<qint64> ids;
    ids.reserve(bytes.size() / kIdSize);
    for (qsizetype at = 0; at + kIdSize <= bytes.size(); at += kIdSize)
        ids.append(qFromLittleEndian<qint64>(bytes.data() + at));
    return FlatSet<qint64>(ids);
}

void AttachmentSetWire::write(ArgList &args, const AttachmentSet &attachments)
{
    args.appendByteArray(AttachmentSerializer::toByteArray(attachments));
}

AttachmentSet AttachmentSetWire::read(ArgReader &reader)
{
    return readSerializedInPlace<AttachmentSet>(reader, [](const QByteArray &bytes, AttachmentSet *attachments) {
        return AttachmentSerializer::fromByteArray(bytes, attachments);
    });
}

void AttachmentWire::write(ArgList &args, const Attachment &attachment)
{
    args.appendByteArray(AttachmentSerializer::toByteArray(attachment));
}

Attachment AttachmentWire::read(ArgReader &reader)
{
    return readSerializedInPlace<Attachment>(reader, [](const QByteArray &bytes, Attachment *attachment) {
        return AttachmentSerializer::fromByteArray(bytes, attachment);
    });
}

} // namespace client_server_protocol::sync_wires
