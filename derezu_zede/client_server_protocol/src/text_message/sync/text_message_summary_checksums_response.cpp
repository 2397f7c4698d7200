#include "text_message_summary_checksums_response.h"

#include "message_fields.h"
#include "network_message_util.h"
#include "sync_message_wires.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

using namespace sync_wires;

TextMessageSummaryChecksumsResponse::TextMessageSummaryChecksumsResponse()
    : Response(NetworkMessageType::TextMessageSummaryChecksumsResponse)
{
}

TextMessageSummaryChecksumsResponse::TextMessageSummaryChecksumsResponse(
    quint32 requestId, const QMap<qint64, QByteArray> &roomIdToChecksumMap)
    : Response(NetworkMessageType::TextMessageSummaryChecksumsResponse, requestId, ResponseError())
    , m_roomIdToChecksumMap(roomIdToChecksumMap)
{
}

auto TextMessageSummaryChecksumsResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_roomIdToChecksumMap", RoomChecksumMapWire>(
                             &TextMessageSummaryChecksumsResponse::m_roomIdToChecksumMap));
}

TESMAR_MESSAGE_CODEC(TextMessageSummaryChecksumsResponse)

} // namespace client_server_protocol
