#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for one page of a room's text messages: at most m_maxTextMessagesLimit messages whose ids lie beyond
// the boundary in the given direction, the nearest first, among the top-level messages (parent 0) or the
// discussion of one top-level message.
//
// Clients send five elements, without the parent; the web API's form carries the parent id as element 2. A
// list of six elements or more is read in that form, a shorter one in the clients' form with parent 0.
class TextMessagesInRoomRequest : public Request
{
public:
    enum Direction : qint32 {
        Previous = 0, // smaller ids
        Next = 1,     // greater ids
    };

#define TextMessagesInRoomRequest_FIELDS(F)                                                                            \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* 0: the room's top-level messages; otherwise the discussion of that message. */                                  \
    F(qint64, parentTextMessageId, {}, Value)                                                                          \
    F(qint64, boundaryTextMessageId, {}, Value)                                                                        \
    F(qint32, maxTextMessagesLimit, {}, Value)                                                                         \
    F(Direction, direction, {Previous}, Value, Required, DirectionWire)
    TESMAR_REQUEST_FIELDS(TextMessagesInRoomRequest)

    // The clients' form, only read: the text and the written form (six elements, the parent included) are those
    // of wireFields.
    static auto topLevelWireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesInRoomRequest)

} // namespace client_server_protocol
