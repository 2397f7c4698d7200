#pragma once

// How the attachment messages carry their records, and the text message and attachment synchronisation messages
// their maps, page lists, id ranges, id sets and attachment sets. Each packed form is one ByteArray element, decoded
// in place out of the received list: a response with thousands of attachments or map entries copies its bytes once,
// into the values it builds. A packed form that does not decode fails the message.

#include "attachment.h"
#include "attachment_serializer.h"
#include "attachment_set.h"
#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "entity_page_list.h"
#include "flat_set.h"
#include "message_wires.h"
#include "network_message_util.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace client_server_protocol {

// A namespace of their own, apart from the wires of single groups.
namespace sync_wires {

// Room id to summary checksum: an argument list of Int64 room id and ByteArray checksum pairs by ascending room id.
struct RoomChecksumMapWire : SerializedWire<QMap<qint64, QByteArray>, client_server_protocol_impl::NetworkMessageUtil> {
    // "{3:0a1b..., 9:ffee...}"; "{}" for an empty map.
    static QString text(const QMap<qint64, QByteArray> &checksums);
};

// The pages of a room: an argument list with one ByteArray per page (Int64 first id, Int64 last id, ByteArray
// checksum).
using EntityPageListWire = SerializedWire<EntityPageList, client_server_protocol_impl::NetworkMessageUtil>;

// An inclusive id range: two Int64 elements, first and last id. A received range is never null, and its ends are
// kept in the order sent.
struct EntityIdRangeWire {
    static constexpr int elementCount = 2;
    static void write(ArgList &args, const EntityIdRange &range);
    static EntityIdRange read(ArgReader &reader);
    static QString text(const EntityIdRange &range) { return range.toString(); }
};

// Id to last-modified time: 16-byte records (8-byte id, 8-byte time, little-endian) by ascending id.
struct LastModifiedMapWire : SerializedWire<EntityIdToLastModifiedMap, client_server_protocol_impl::NetworkMessageUtil> {
    static QString text(const EntityIdToLastModifiedMap &map) { return EntityIdToLastModifiedMap::toString(map); }
};

// A set of ids as raw 8-byte little-endian numbers one after another, ascending. The bytes after the last whole
// id are ignored; received ids are sorted and cleared of repeats.
struct PackedIdSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const FlatSet<qint64> &ids);
    static FlatSet<qint64> read(ArgReader &reader);
};

// Attachments by ascending id: an argument list with one ByteArray per attachment, without a size limit.
using AttachmentSetWire = SerializedWire<AttachmentSet, AttachmentSerializer>;

// One attachment record, empty for the null attachment (which leaves the message valid).
using AttachmentWire = SerializedWire<Attachment, AttachmentSerializer>;

} // namespace sync_wires

} // namespace client_server_protocol
