#include "clear_chat_history_request.h"

#include "message_fields.h"

#include <QDateTime>
#include <QDebug>

namespace client_server_protocol {

namespace {

// The range travels as its start and end, a null range as 0 and 0; a received pair is always a range.
struct TimeRangeWire {
    static constexpr int elementCount = 2;
    static void write(ArgList &args, const TimeRange &range)
    {
        args.appendInt64(range.start());
        args.appendInt64(range.end());
    }
    static TimeRange read(ArgReader &reader)
    {
        const qint64 start = reader.readInt64();
        const qint64 end = reader.readInt64();
        return TimeRange(start, end);
    }
    static QString text(const TimeRange &range) { return range.toString(); }
};

} // namespace

TimeRange ClearChatHistoryRequest::toLocalTimeTopLevelTextMessageCreatedTimeRange() const
{
    if (isNull())
        return TimeRange();
    const bool hasMinAge = m_minTopLevelTextMessageAgeMillis != -1;
    const bool hasRange = !m_topLevelTextMessageCreatedTimeRange.isNull();
    if (hasMinAge && hasRange) {
        qCritical() << "Two different sources of truth";
        return TimeRange();
    }
    if (hasMinAge)
        return TimeRange(0, QDateTime::currentMSecsSinceEpoch() - m_minTopLevelTextMessageAgeMillis);
    if (hasRange)
        return m_topLevelTextMessageCreatedTimeRange;
    qCritical() << "No source of truth";
    return TimeRange();
}

TESMAR_WIRE_FIELDS_FROM_LIST(ClearChatHistoryRequest, MessageForm{.requestIdLabel = nullptr})

// A minimum age other than -1 is the one source: the range elements are then ignored.
ClearChatHistoryRequest ClearChatHistoryRequest::fromArgs(const ArgList &args)
{
    const ClearChatHistoryRequest read =
        decodeMessage<ClearChatHistoryRequest>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
    if (read.isNull() || read.m_minTopLevelTextMessageAgeMillis == -1)
        return read;
    // A decoded request names exactly one source.
    return ClearChatHistoryRequest(read.requestId(), read.m_roomId, read.m_minTopLevelTextMessageAgeMillis,
                                   TimeRange());
}

ArgList ClearChatHistoryRequest::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

// The range, never the minimum age.
QString ClearChatHistoryRequest::toString() const
{
    return describeMessage(*this, wireFields());
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ClearChatHistoryResponse)

} // namespace client_server_protocol
