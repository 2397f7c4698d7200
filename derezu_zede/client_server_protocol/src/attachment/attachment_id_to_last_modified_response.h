#pragma once

#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The last-modified times of a room's attachments in the requested id range, with the room and range repeated.
// It carries no error.
class AttachmentIdToLastModifiedResponse : public Response
{
public:
    AttachmentIdToLastModifiedResponse(); // the null response
    AttachmentIdToLastModifiedResponse(quint32 requestId, qint64 roomId,
                                       const EntityIdRange &requestedAttachmentIdRange,
                                       const EntityIdToLastModifiedMap &attachmentIdToLastModifiedMap);

    qint64 roomId() const { return m_roomId; }
    const EntityIdRange &requestedAttachmentIdRange() const { return m_requestedAttachmentIdRange; }
    const EntityIdToLastModifiedMap &attachmentIdToLastModifiedMap() const { return m_attachmentIdToLastModifiedMap; }

    static AttachmentIdToLastModifiedResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    EntityIdRange m_requestedAttachmentIdRange;
    EntityIdToLastModifiedMap m_attachmentIdToLastModifiedMap;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentIdToLastModifiedResponse)

} // namespace client_server_protocol
