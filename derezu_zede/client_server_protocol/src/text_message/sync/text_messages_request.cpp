#include "text_messages_request.h"

#include "message_fields.h"

#include <QByteArrayView>
#include <QtEndian>

namespace client_server_protocol {

namespace {

constexpr qsizetype kIdSize = 8;

// The ids packed into one ByteArray, 8 little-endian bytes each, ascending. A received array gives one id per
// whole 8 bytes; a shorter rest at its end is ignored.
struct PackedIdsWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const FlatSet<qint64> &ids)
    {
        QByteArray bytes(ids.size() * kIdSize, Qt::Uninitialized);
        char *at = bytes.data();
        for (const qint64 id : ids) {
            qToLittleEndian<qint64>(id, at);
            at += kIdSize;
        }
        args.appendByteArray(bytes);
    }
    static FlatSet<qint64> read(ArgReader &reader)
    {
        const QByteArrayView bytes = reader.readByteArrayView();
        QList<qint64> ids;
        ids.reserve(bytes.size() / kIdSize);
        for (qsizetype at = 0; at + kIdSize <= bytes.size(); at += kIdSize)
            ids.append(qFromLittleEndian<qint64>(bytes.data() + at));
        return FlatSet<qint64>(ids);
    }
};

} // namespace

TextMessagesRequest::TextMessagesRequest()
    : Request(NetworkMessageType::TextMessagesRequest)
{
}

TextMessagesRequest::TextMessagesRequest(quint32 requestId, const FlatSet<qint64> &textMessageIds)
    : Request(NetworkMessageType::TextMessagesRequest, requestId)
    , m_textMessageIds(textMessageIds)
{
}

auto TextMessagesRequest::wireFields()
{
    return messageFields(field<"m_textMessageIds.size()", PackedIdsWire>(&TextMessagesRequest::m_textMessageIds));
}

TESMAR_MESSAGE_CODEC(TextMessagesRequest)

} // namespace client_server_protocol
