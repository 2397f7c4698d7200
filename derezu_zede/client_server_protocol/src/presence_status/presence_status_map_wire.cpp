/*
 * Packs a presence map into one byte array and back, and renders it as text. Reading checks the
 * status bytes first and decodes the records only when all are known.
 */
#include "presence_status_map_wire.h"

#include "network_message_util.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

namespace {

// Eight bytes of user id come first, so the status byte sits at offset 8.
constexpr qsizetype kRecordSize = 9;
constexpr qsizetype kStatusOffset = 8;

bool hasOnlyKnownStatuses(QByteArrayView bytes)
{
    // A short tail is not checked: 20 bytes give records at 0 and 9, and the last 2 bytes are
    // skipped.
    for (qsizetype at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
        if (!PresenceStatus::isKnown(static_cast<qint8>(bytes[at + kStatusOffset])))
            return false;
    }
    return true;
}

} // namespace

void PresenceStatusMapWire::write(ArgList &args, const QMap<qint64, PresenceStatus> &value)
{
    args.appendByteArray(NetworkMessageUtil::toByteArray(value));
}

QMap<qint64, PresenceStatus> PresenceStatusMapWire::read(ArgReader &reader)
{
    // The records are read in place: a map of many users costs its nodes, not a copy of its bytes.
    const QByteArrayView bytes = reader.readByteArrayView();
    QMap<qint64, PresenceStatus> map;
    if (reader.hasError())
        return map;
    // Checked before decoding, so a refused message yields an empty map rather than a partly
    // filled one.
    if (!hasOnlyKnownStatuses(bytes)) {
        reader.refuse();
        return map;
    }
    // fromRawData neither copies nor owns the bytes, so the view must stay valid until decoding
    // ends.
    NetworkMessageUtil::fromByteArray(QByteArray::fromRawData(bytes.data(), bytes.size()), &map);
    return map;
}

QString PresenceStatusMapWire::text(const QMap<qint64, PresenceStatus> &value)
{
    QString text;
    text += QLatin1Char('{');
    // QMap iterates in ascending key order, so the text is sorted by user id.
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        if (it != value.cbegin())
            text += QLatin1String(", ");
        text += QString::number(it.key()) + QLatin1Char(':') + it.value().name();
    }
    text += QLatin1Char('}');
    return text;
}

} // namespace client_server_protocol
