#pragma once

#include "entity_id_range.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the last-modified times of a room's attachments whose ids lie in a range (both ends included).
class AttachmentIdToLastModifiedRequest : public Request
{
public:
    AttachmentIdToLastModifiedRequest(); // the null request
    AttachmentIdToLastModifiedRequest(quint32 requestId, qint64 roomId, const EntityIdRange &attachmentIdRange);

    qint64 roomId() const { return m_roomId; }
    const EntityIdRange &attachmentIdRange() const { return m_attachmentIdRange; }

    static AttachmentIdToLastModifiedRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    EntityIdRange m_attachmentIdRange;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentIdToLastModifiedRequest)

} // namespace client_server_protocol
