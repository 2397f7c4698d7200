#pragma once

#include "entity_id_range.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the id-to-last-modified entries of a room's messages whose ids lie in a range (both ends included).
class TextMessageIdToLastModifiedRequest : public Request
{
public:
    TextMessageIdToLastModifiedRequest(); // the null request
    TextMessageIdToLastModifiedRequest(quint32 requestId, qint64 roomId, const EntityIdRange &textMessageIdRange);

    qint64 roomId() const { return m_roomId; }
    // As sent: a non-null range, its ends in any order.
    const EntityIdRange &textMessageIdRange() const { return m_textMessageIdRange; }

    static TextMessageIdToLastModifiedRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    EntityIdRange m_textMessageIdRange;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageIdToLastModifiedRequest)

} // namespace client_server_protocol
