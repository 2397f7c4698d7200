#include "users_to_rooms_chart_response.h"

#include "message_fields.h"
#include "network_message_util.h"
#include "room_wires.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

namespace {

// The chart travels as one ByteArray: empty for the null chart, otherwise its argument list. A chart of a
// thousand memberships is decoded in place, out of the received list.
struct ChartWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const UsersToRoomsChart &chart)
    {
        args.appendByteArray(chart.isNull() ? QByteArray() : NetworkMessageUtil::toByteArray(chart));
    }
    static UsersToRoomsChart read(ArgReader &reader)
    {
        return readSerializedInPlace<UsersToRoomsChart>(reader, [](const QByteArray &bytes, UsersToRoomsChart *chart) {
            if (bytes.isEmpty()) {
                *chart = UsersToRoomsChart();
                return true;
            }
            return NetworkMessageUtil::fromByteArray(bytes, chart);
        });
    }
    static QString text(const UsersToRoomsChart &chart) { return chart.toString(); }
};

} // namespace

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UsersToRoomsChartResponse, WithoutErrorSlot())

} // namespace client_server_protocol
