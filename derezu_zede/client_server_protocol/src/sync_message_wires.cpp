#include "sync_message_wires.h"

#include <QByteArrayView>
#include <QtEndian>

namespace client_server_protocol::sync_wires {

namespace {

constexpr qsizetype kIdSize = 8;

} // namespace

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
    // One conversion of the whole array: a request may name most of a million ids, and a loop that appends them
    // one by one holds the connection's worker thread (and the other connections it serves) many times longer.
    QList<qint64> ids(bytes.size() / kIdSize);
    if (!ids.isEmpty())
        qFromLittleEndian<qint64>(bytes.data(), ids.size(), ids.data());
    return FlatSet<qint64>(ids);
}

} // namespace client_server_protocol::sync_wires
