/*
 * Generates the codec of the chart request, which carries the client's checksum.
 */
#include "users_to_rooms_chart_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UsersToRoomsChartRequest)

} // namespace client_server_protocol
