#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the newest text messages of a room whose id is greater than a bound, at most a limit of them.
class LatestTextMessagesInRoomRequest : public Request
{
public:
    LatestTextMessagesInRoomRequest(); // the null request
    LatestTextMessagesInRoomRequest(quint32 requestId, qint64 roomId, qint64 greaterThanTextMessageId,
                                    qint32 maxTextMessagesLimit);

    qint64 roomId() const { return m_roomId; }
    qint64 greaterThanTextMessageId() const { return m_greaterThanTextMessageId; }
    qint32 maxTextMessagesLimit() const { return m_maxTextMessagesLimit; }

    static LatestTextMessagesInRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_greaterThanTextMessageId = 0;
    qint32 m_maxTextMessagesLimit = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(LatestTextMessagesInRoomRequest)

} // namespace client_server_protocol
