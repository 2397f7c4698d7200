#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>
#include <QMap>

namespace client_server_protocol {

// One summary checksum per room of the user: the SHA-1 over the checksums of the pages of the room's attachments.
// It carries no error.
class AttachmentSummaryChecksumsResponse : public Response
{
public:
    using RoomIdToChecksumMap = QMap<qint64, QByteArray>;

#define AttachmentSummaryChecksumsResponse_FIELDS(F)                                                                   \
    F(RoomIdToChecksumMap, roomIdToChecksumMap, {}, Value, Required, sync_wires::RoomChecksumMapWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(AttachmentSummaryChecksumsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentSummaryChecksumsResponse)

} // namespace client_server_protocol
