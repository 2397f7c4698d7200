#include "attachment_summary_checksums_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

AttachmentSummaryChecksumsResponse::AttachmentSummaryChecksumsResponse()
    : Response(NetworkMessageType::AttachmentSummaryChecksumsResponse)
{
}

AttachmentSummaryChecksumsResponse::AttachmentSummaryChecksumsResponse(
    quint32 requestId, const QMap<qint64, QByteArray> &roomIdToChecksumMap)
    : Response(NetworkMessageType::AttachmentSummaryChecksumsResponse, requestId, ResponseError())
    , m_roomIdToChecksumMap(roomIdToChecksumMap)
{
}

auto AttachmentSummaryChecksumsResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_roomIdToChecksumMap", sync_wires::RoomChecksumMapWire>(
                             &AttachmentSummaryChecksumsResponse::m_roomIdToChecksumMap));
}

TESMAR_MESSAGE_CODEC(AttachmentSummaryChecksumsResponse)

} // namespace client_server_protocol
