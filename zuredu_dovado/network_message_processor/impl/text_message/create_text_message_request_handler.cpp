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
    QString errorText = TextMessageHandlerUtil::checkTextSize(m_request.text());
    if (errorText.isEmpty())
        errorText = checkParent();
    if (!errorText.isEmpty()) {
        qWarning().noquote() << "CreateTextMessageRequest refused:" << errorText;
        return new CreateTextMessageResponse(requestId, ResponseError(errorText));
    }

    // Of what the client sends along only its own choices count: the read marks are the author's and the
    // reactions start empty, whatever came. The message is new: its last edit is now.
    const TextMessageProperties sent = TextMessageProperties::fromByteArray(m_request.properties());
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(TextMessageHandlerUtil::nowUtcMillis());
    properties.setPriority(sent.priority());
    properties.setIssueType(sent.issueType());
    properties.setIssueStatus(sent.issueStatus());
    properties.setIssueAssignees(sent.issueAssignees());
    properties.setDateTimeDuration(sent.dateTimeDuration());
    properties.setRepliedToTextMessageId(sent.repliedToTextMessageId());

    const qint64 textMessageId = m_server->engine()->textMessageEngine()->createTextMessageFromFields(
        m_userId, m_request.roomId(), m_request.parentTextMessageId(), m_request.textMessageType(),
        m_request.textMarkupType(), m_request.text(), properties);
    if (textMessageId <= 0) {
        return new CreateTextMessageResponse(
            requestId, ResponseError(QStringLiteral("TextMessage not created in roomId=%1.").arg(m_request.roomId())));
    }
    return new CreateTextMessageResponse(requestId, textMessageId);
}

QString CreateTextMessageRequestHandler::checkParent() const
{
    const qint64 parentTextMessageId = m_request.parentTextMessageId();
    if (parentTextMessageId == 0)
        return QString();
    const TextMessage parent =
        m_server->engine()->textMessageEngine()->textMessageByTextMessageId(parentTextMessageId);
    if (parent.isNull())
        return EngineText::textMessageNotFound(parentTextMessageId);
    if (parent.isDiscussionTextMessage())
        return EngineText::topLevelTextMessageExpected(parentTextMessageId);
    if (parent.roomId() != m_request.roomId()) {
        return QStringLiteral("Parent TextMessage is in another room: parentTextMessageId=%1 roomId=%2.")
            .arg(parentTextMessageId)
            .arg(m_request.roomId());
    }
    return QString();
}

} // namespace network_message_processor_impl
