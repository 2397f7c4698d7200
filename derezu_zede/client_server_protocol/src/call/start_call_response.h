#pragma once

#include "network_message_class.h"
#include "response.h"
#include "start_call_error.h"

#include <QMap>

namespace client_server_protocol {

// Answers a started call with what became of each callee, by callee user id. It carries no error on the wire.
class StartCallResponse : public Response
{
public:
    using StartCallErrors = QMap<qint64, StartCallError>;

#define StartCallResponse_FIELDS(F) F(StartCallErrors, startCallErrors, {}, Hidden, Required, StartCallErrorMapWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(StartCallResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(StartCallResponse)

} // namespace client_server_protocol
