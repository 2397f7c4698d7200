/*
 * Encodes, decodes and prints the request for a room's messages around a boundary id. It is read
 * in two forms, with or without a parent message, and the number of elements picks the field list.
 * Writing and printing use the list with the parent.
 */
#include "text_messages_in_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

using Direction = TextMessagesInRoomRequest::Direction;

// The direction travels as a Bool: true for Next.
struct DirectionWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, Direction direction) { args.appendBool(direction == Direction::Next); }
    static Direction read(ArgReader &reader) { return reader.readBool() ? Direction::Next : Direction::Previous; }
    static QString text(Direction direction)
    {
        return direction == Direction::Next ? QStringLiteral("Next") : QStringLiteral("Previous");
    }
};

// The parent in the clients' form, which has no element for it: the top level.
struct TopLevelParentWire {
    static constexpr int elementCount = 0;
    static void write(ArgList &, qint64) { }
    static qint64 read(ArgReader &) { return 0; }
};

// The forms differ by the parent element alone: 6 elements include it, 5 do not and are read as
// top level.
constexpr int kElementsWithParent = 6;

} // namespace

TESMAR_WIRE_FIELDS_FROM_LIST(TextMessagesInRoomRequest)

auto TextMessagesInRoomRequest::topLevelWireFields()
{
    using R = TextMessagesInRoomRequest;
    // The order is the wire order. The parent takes no element, so the boundary id is read right
    // after the room id.
    return messageFields(field<FieldPrint::Value, "m_roomId">(&R::m_roomId),
                         field<FieldPrint::Hidden, "", TopLevelParentWire>(&R::m_parentTextMessageId),
                         field<FieldPrint::Value, "m_boundaryTextMessageId">(&R::m_boundaryTextMessageId),
                         field<FieldPrint::Value, "m_maxTextMessagesLimit">(&R::m_maxTextMessagesLimit),
                         field<FieldPrint::Value, "m_direction", DirectionWire>(&R::m_direction));
}

TextMessagesInRoomRequest TextMessagesInRoomRequest::fromArgs(const ArgList &args)
{
    if (args.size() >= kElementsWithParent)
        return decodeMessage<TextMessagesInRoomRequest>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
    return decodeMessage<TextMessagesInRoomRequest>(args, topLevelWireFields(), TESMAR_MESSAGE_SOURCE);
}

ArgList TextMessagesInRoomRequest::toArgs() const
{
    // A request read from the shorter form is written back in the longer one, with parent 0.
    return encodeMessage(*this, wireFields());
}

QString TextMessagesInRoomRequest::toString() const
{
    return describeMessage(*this, wireFields());
}

} // namespace client_server_protocol
