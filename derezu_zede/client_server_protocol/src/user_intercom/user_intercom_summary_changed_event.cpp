#include "user_intercom_summary_changed_event.h"

#include "message_fields.h"
#include "user_intercom_summary_wire.h"

namespace client_server_protocol {

UserIntercomSummaryChangedEvent::UserIntercomSummaryChangedEvent()
    : NetworkMessage(NetworkMessageType::UserIntercomSummaryChangedEvent, true)
{
}

UserIntercomSummaryChangedEvent::UserIntercomSummaryChangedEvent(const UserIntercomSummary &userIntercomSummary)
    : NetworkMessage(NetworkMessageType::UserIntercomSummaryChangedEvent, false)
    , m_userIntercomSummary(userIntercomSummary)
{
}

auto UserIntercomSummaryChangedEvent::wireFields()
{
    return messageFields(field<"m_userIntercomSummary.toString()", UserIntercomSummaryWire>(
        &UserIntercomSummaryChangedEvent::m_userIntercomSummary));
}

TESMAR_MESSAGE_CODEC(UserIntercomSummaryChangedEvent)

} // namespace client_server_protocol
