#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "smtp_server_options.h"

namespace client_server_protocol {

// Tells administrators the mail server settings as stored after a change.
class SmtpServerOptionsChangedEvent : public NetworkMessage
{
#define SmtpServerOptionsChangedEvent_FIELDS(F)                                                                        \
    F(SmtpServerOptions, smtpServerOptions, {}, Value, Required, PackedWire<SmtpServerOptions>)
    TESMAR_EVENT_FIELDS(SmtpServerOptionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(SmtpServerOptionsChangedEvent)

} // namespace client_server_protocol
