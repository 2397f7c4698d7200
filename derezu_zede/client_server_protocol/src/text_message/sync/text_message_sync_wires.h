#pragma once

// How the values of the text message paging and synchronisation messages travel.
//
// Sets of text messages and attachments: one ByteArray element holding an argument list with one ByteArray per
// record, ascending by id. A set the serializer refuses fails the message. The element is handed to the
// serializer in place, without a copy of its own: a list of several megabytes is walked straight out of the
// received list, and only the decoded records are kept.

#include "attachment_set.h"
#include "entity_id_range.h"
#include "message_wires.h"
#include "text_message_set.h"

namespace client_server_protocol {

// A namespace of their own: other message groups carry such values too, with wires of their own.
namespace text_message_wires {

// Every message of the set, without a size limit.
struct TextMessageSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const TextMessageSet &textMessages);
    static TextMessageSet read(ArgReader &reader);
};

struct AttachmentSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const AttachmentSet &attachments);
    static AttachmentSet read(ArgReader &reader);
};

// A range of ids as two Int64, the first and the last id, taken as sent (no check of their order).
struct EntityIdRangeWire {
    static constexpr int elementCount = 2;
    static void write(ArgList &args, const EntityIdRange &range)
    {
        args.appendInt64(range.firstEntityId());
        args.appendInt64(range.lastEntityId());
    }
    static EntityIdRange read(ArgReader &reader)
    {
        const qint64 firstEntityId = reader.readInt64();
        const qint64 lastEntityId = reader.readInt64();
        return reader.hasError() ? EntityIdRange() : EntityIdRange(firstEntityId, lastEntityId);
    }
    static QString text(const EntityIdRange &range) { return range.toString(); }
};

// A field followed by an element that every sender writes as an empty ByteArray and no receiver reads: it is
// passed over unchecked, whatever its type, and only a later field's read needs it to be there.
template <typename Wire>
struct FollowedByUnusedElement {
    static constexpr int elementCount = Wire::elementCount + 1;
    template <typename T>
    static void write(ArgList &args, const T &value)
    {
        Wire::write(args, value);
        args.appendByteArray(QByteArray());
    }
    static auto read(ArgReader &reader)
    {
        auto value = Wire::read(reader);
        reader.skip(1);
        return value;
    }
};

} // namespace text_message_wires

} // namespace client_server_protocol
