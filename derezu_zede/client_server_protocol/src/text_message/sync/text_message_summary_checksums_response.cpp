#include "text_message_summary_checksums_response.h"

#include "message_fields.h"
#include "network_message_util.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

namespace {

// Pairs of Int64 room id and ByteArray checksum in ascending room id, nested in one ByteArray.
struct RoomChecksumMapWire {
    using Checksums = QMap<qint64, QByteArray>;
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const Checksums &checksums)
    {
        args.appendByteArray(NetworkMessageUtil::toByteArray(checksums));
    }
    static Checksums read(ArgReader &reader)
    {
        const QByteArray bytes = reader.readByteArray();
        Checksums checksums;
        if (!reader.hasError() && !NetworkMessageUtil::fromByteArray(bytes, &checksums))
            reader.refuse();
        return checksums;
    }
    static QString text(const Checksums &checksums)
    {
        QString text = QStringLiteral("{");
        for (auto it = checksums.cbegin(); it != checksums.cend(); ++it) {
            if (it != checksums.cbegin())
                text += QLatin1String(", ");
            text += QString::number(it.key()) + QLatin1Char(':') + QString::fromLatin1(it.value().toHex());
        }
        return text + QLatin1Char('}');
    }
};

} // namespace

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
