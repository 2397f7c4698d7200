#include "ping_scores_response.h"

#include "byte_array_reader.h"
#include "byte_array_writer.h"
#include "message_fields.h"

namespace client_server_protocol {

namespace {

constexpr qint64 kPingScoreRecordSize = 8 + 2 + 2;

// The scores packed into one ByteArray; bytes cannot fail to decode.
struct PackedPingScoresWire {
    using PingScores = PingScoresResponse::PingScores;
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const PingScores &value)
    {
        args.appendByteArray(PingScoresResponse::pingScoresToByteArray(value));
    }
    static PingScores read(ArgReader &reader)
    {
        const QByteArray bytes = reader.readByteArray();
        return reader.hasError() ? PingScores() : PingScoresResponse::pingScoresFromByteArray(bytes);
    }
};

} // namespace

QByteArray PingScoresResponse::pingScoresToByteArray(const PingScores &pingScores)
{
    QByteArray bytes;
    bytes.reserve(pingScores.size() * kPingScoreRecordSize);
    for (auto it = pingScores.cbegin(); it != pingScores.cend(); ++it) {
        ByteArrayWriter::appendInt64(bytes, it.key());
        ByteArrayWriter::appendInt16(bytes, it.value().latencyInMillis());
        ByteArrayWriter::appendInt16(bytes, it.value().jitterInMillis());
    }
    return bytes;
}

PingScoresResponse::PingScores PingScoresResponse::pingScoresFromByteArray(const QByteArray &bytes)
{
    PingScores pingScores;
    ByteArrayReader reader(bytes);
    while (reader.bytesAvailable() >= kPingScoreRecordSize) {
        const qint64 key = reader.takeInt64();
        const auto latency = static_cast<qint16>(reader.takeUInt16());
        const auto jitter = static_cast<qint16>(reader.takeUInt16());
        // A later score of a key goes before the earlier ones, as the map keeps them.
        pingScores.insert(key, PingScore(latency, jitter));
    }
    return pingScores;
}

// Printed by toString, one pair per score.
TESMAR_WIRE_FIELDS_FROM_LIST(PingScoresResponse, WithoutErrorSlot())

PingScoresResponse PingScoresResponse::fromArgs(const ArgList &args)
{
    return decodeMessage<PingScoresResponse>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
}

ArgList PingScoresResponse::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString PingScoresResponse::toString() const
{
    // Each score under its user id rather than under the member's name.
    ToStringBuilder builder = messageTextBuilder(*this);
    for (auto it = m_pingScores.cbegin(); it != m_pingScores.cend(); ++it)
        builder.add(QString::number(it.key()), it.value().toString());
    return builder.toString();
}

} // namespace client_server_protocol
