#include "text_message_bundle_request.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The map as one Int64List of pairs: room id, smallest message id, in ascending room id. A received list of an
// odd length is refused; a room id that comes twice keeps the value of its last pair.
struct RoomIdPairsWire {
    using Map = QMap<qint64, qint64>;
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const Map &map)
    {
        QList<qint64> values;
        values.reserve(2 * map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            values.append(it.key());
            values.append(it.value());
        }
        args.appendInt64List(values);
    }
    static Map read(ArgReader &reader)
    {
        const QList<qint64> values = reader.readInt64List();
        Map map;
        if (reader.hasError())
            return map;
        if (values.size() % 2 != 0) {
            reader.refuse();
            return map;
        }
        // Clients send the rooms ascending: each goes in at the end without a search (a room named twice keeps
        // its last pair, as before).
        for (qsizetype i = 0; i < values.size(); i += 2)
            map.insert(map.cend(), values.at(i), values.at(i + 1));
        return map;
    }
    static QString text(const Map &map)
    {
        QString text = QStringLiteral("[");
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                text += QLatin1String(", ");
            text += QString::number(it.key()) + QLatin1Char('=') + QString::number(it.value());
        }
        return text + QLatin1Char(']');
    }
};

} // namespace

// The map as [room id=smallest id, ...].
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessageBundleRequest)

} // namespace client_server_protocol
