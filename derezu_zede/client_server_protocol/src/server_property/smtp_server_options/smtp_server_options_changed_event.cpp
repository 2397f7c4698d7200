/*
 * Spells out by hand the constructors and the single packed field that the event's codec works
 * from.
 */
#include "smtp_server_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

SmtpServerOptionsChangedEvent::SmtpServerOptionsChangedEvent()
    : NetworkMessage(NetworkMessageType::SmtpServerOptionsChangedEvent, true)
{
}

SmtpServerOptionsChangedEvent::SmtpServerOptionsChangedEvent(const SmtpServerOptions &smtpServerOptions)
    : NetworkMessage(NetworkMessageType::SmtpServerOptionsChangedEvent, false)
    , m_smtpServerOptions(smtpServerOptions)
{
}

// The auto return type is deduced from this body, so it must stand above any code that calls it.
auto SmtpServerOptionsChangedEvent::wireFields()
{
    return messageFields(field<"m_smtpServerOptions", PackedWire<SmtpServerOptions>>(
        &SmtpServerOptionsChangedEvent::m_smtpServerOptions));
}

TESMAR_MESSAGE_CODEC(SmtpServerOptionsChangedEvent)

} // namespace client_server_protocol
