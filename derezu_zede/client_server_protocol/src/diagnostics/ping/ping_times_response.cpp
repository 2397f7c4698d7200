#include "ping_times_response.h"

#include "message_fields.h"
#include "ping_times.h"

namespace client_server_protocol {

namespace {

// The rest of the list as (Int64 key, Int16List times) pairs, one pair per list, without a count. Received pairs
// are taken as they come: a key that is missing or of another type reads as 0 and a list as empty, so nothing
// after the request id fails the message.
struct PingTimesPairsWire {
    using PingTimesByKey = PingTimesResponse::PingTimesByKey;
    static constexpr int elementCount = 0;
    static void write(ArgList &args, const PingTimesByKey &value)
    {
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            args.appendInt64(it.key());
            args.appendInt16List(it.value());
        }
    }
    static PingTimesByKey read(ArgReader &reader)
    {
        PingTimesByKey pingTimes;
        if (reader.hasError())
            return pingTimes;
        const ArgList &args = reader.args();
        // The last field: the reader is not advanced past the pairs.
        for (qsizetype i = reader.position(); i < args.size(); i += 2) {
            qint64 key = 0;
            QList<qint16> times;
            args.getInt64(i, &key);
            args.getInt16List(i + 1, &times);
            pingTimes.insert(key, times);
        }
        return pingTimes;
    }
    static QString text(const PingTimesByKey &value) { return PingTimes::toString(value); }
};

} // namespace

TESMAR_MESSAGE_CODEC_FROM_FIELDS(PingTimesResponse, WithoutErrorSlot())

} // namespace client_server_protocol
