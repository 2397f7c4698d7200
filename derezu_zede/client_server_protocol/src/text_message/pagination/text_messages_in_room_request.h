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

    TextMessagesInRoomRequest(); // the null request
    TextMessagesInRoomRequest(quint32 requestId, qint64 roomId, qint64 parentTextMessageId,
                              qint64 boundaryTextMessageId, qint32 maxTextMessagesLimit, Direction direction);

    qint64 roomId() const { return m_roomId; }
    // 0: the room's top-level messages; otherwise the discussion of that message.
    qint64 parentTextMessageId() const { return m_parentTextMessageId; }
    qint64 boundaryTextMessageId() const { return m_boundaryTextMessageId; }
    qint32 maxTextMessagesLimit() const { return m_maxTextMessagesLimit; }
    Direction direction() const { return m_direction; }

    static TextMessagesInRoomRequest fromArgs(const ArgList &args);
    // Six elements, the parent included.
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
    static auto topLevelWireFields();

    qint64 m_roomId = 0;
    qint64 m_parentTextMessageId = 0;
    qint64 m_boundaryTextMessageId = 0;
    qint32 m_maxTextMessagesLimit = 0;
    Direction m_direction = Previous;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesInRoomRequest)

} // namespace client_server_protocol
