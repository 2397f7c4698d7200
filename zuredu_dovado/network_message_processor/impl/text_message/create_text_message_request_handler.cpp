#include "text_message/create_text_message_request_handler.h"

#include "text_message/text_message_handler_util.h"

#include "create_text_message_response.h"
#include "engine.h"
#include "engine_text.h"
#include "text_message_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

Response *CreateTextMessageRequestHandler::handle()
{
    const quint32 requestId = m_request.requestId();
    const QString sizeRefusal = TextMessageHandlerUtil::checkTextSize(m_request.text());
    if (!sizeRefusal.isEmpty())
        return refuse(sizeRefusal);

    // Of what the client sends along only its own choices count: the read marks are the author's and the
    // reactions start empty, whatever came. The message is new: its last edit is now.
    const TextMessageProperties sent = TextMessageProperties::fromByteArray(m_request.properties());
    const QString assigneesRefusal = TextMessageHandlerUtil::checkIssueAssignees(sent);
    if (!assigneesRefusal.isEmpty())
        return refuse(assigneesRefusal);
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(TextMessageHandlerUtil::nowUtcMillis());
    properties.setPriority(sent.priority());
    properties.setIssueType(sent.issueType());
    properties.setIssueStatus(sent.issueStatus());
    properties.setIssueAssignees(sent.issueAssignees());
    properties.setDateTimeDuration(sent.dateTimeDuration());
    properties.setRepliedToTextMessageId(sent.repliedToTextMessageId());

    const EngineResult<qint64> created = m_server->engine()->textMessageEngine()->createTextMessageFromFields(
        m_userId, m_request.roomId(), m_request.parentTextMessageId(), m_request.textMessageType(),
        m_request.textMarkupType(), m_request.text(), properties);
    if (!created.isRefused())
        return new CreateTextMessageResponse(requestId, created.value());

    // A parent the message cannot hang under is the client's choice, told back to it in its own words; any other
    // refusal is a fault, logged in the engine's words. A parent outside the message's room is told as a missing
    // one, whatever else is wrong with it: that room may be one the requester does not belong to, and the answer
    // must not tell which of its ids exist.
    const qint64 parentTextMessageId = m_request.parentTextMessageId();
    switch (created.refusal().reason()) {
    case EngineRefusal::Reason::ParentNotFound:
    case EngineRefusal::Reason::ParentInAnotherRoom:
        return refuse(EngineText::textMessageNotFound(parentTextMessageId));
    case EngineRefusal::Reason::ParentNotTopLevel:
        if (m_server->engine()->textMessageEngine()->textMessageByTextMessageId(parentTextMessageId).roomId()
            != m_request.roomId())
            return refuse(EngineText::textMessageNotFound(parentTextMessageId));
        return refuse(EngineText::topLevelTextMessageExpected(parentTextMessageId));
    default:
        created.refusal().log();
        return new CreateTextMessageResponse(
            requestId, ResponseError(QStringLiteral("TextMessage not created in roomId=%1.").arg(m_request.roomId())));
    }
}

Response *CreateTextMessageRequestHandler::refuse(const QString &errorText) const
{
    if (admitLogLine())
        qWarning().noquote() << "CreateTextMessageRequest refused:" << errorText;
    return new CreateTextMessageResponse(m_request.requestId(), ResponseError(errorText));
}

} // namespace network_message_processor_impl
