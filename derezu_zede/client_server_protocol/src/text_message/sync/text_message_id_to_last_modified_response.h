#pragma once

#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id-to-last-modified entries of a room's messages in the requested range, with the room and the range
// repeated. It carries no error.
class TextMessageIdToLastModifiedResponse : public Response
{
public:
    TextMessageIdToLastModifiedResponse(); // the null response
    TextMessageIdToLastModifiedResponse(quint32 requestId, qint64 roomId,
                                        const EntityIdRange &requestedTextMessageIdRange,
                                        const EntityIdToLastModifiedMap &textMessageIdToLastModifiedMap);

    qint64 roomId() const { return m_roomId; }
    const EntityIdRange &requestedTextMessageIdRange() const { return m_requestedTextMessageIdRange; }
    const EntityIdToLastModifiedMap &textMessageIdToLastModifiedMap() const { return m_textMessageIdToLastModifiedMap; }

    static TextMessageIdToLastModifiedResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    EntityIdRange m_requestedTextMessageIdRange;
    EntityIdToLastModifiedMap m_textMessageIdToLastModifiedMap;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageIdToLastModifiedResponse)

} // namespace client_server_protocol
