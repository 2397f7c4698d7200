#include "user_session_info_changed_event.h"

#include "message_fields.h"
#include "user_session_info_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSessionInfoSerializer;

// Empty bytes are the null record, which the event carries like any other.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSessionInfoChangedEvent)

} // namespace client_server_protocol
