#include "text_message/update_text_message_request_handler.h"

#include "text_message/text_message_handler_util.h"

#include "engine.h"
#include "engine_text.h"
#include "permission.h"
#include "text_message_engine.h"
#include "update_text_message_response.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

Response *UpdateTextMessageRequestHandler::handle()
{
    const quint32 requestId = m_request.requestId();
    const qint64 textMessageId = m_request.textMessageId();
    const auto refuse = [this, requestId](const QString &errorText) {
        if (admitLogLine())
            qWarning().noquote() << "UpdateTextMessageRequest refused:" << errorText;
        return new UpdateTextMessageResponse(requestId, ResponseError(errorText));
    };

    const QString sizeError = TextMessageHandlerUtil::checkTextSize(m_request.text());
    if (!sizeError.isEmpty())
        return refuse(sizeError);
    const TextMessageProperties sent = TextMessageProperties::fromByteArray(m_request.properties());
    const QString assigneesError = TextMessageHandlerUtil::checkIssueAssignees(sent);
    if (!assigneesError.isEmpty())
        return refuse(assigneesError);
    Engine *engine = m_server->engine();
    QString errorText;
    const auto edited = [&](TextMessage textMessage) -> std::optional<TextMessage> {
        return editedTextMessage(std::move(textMessage), sent);
    };
    const QString storeError = TextMessageHandlerUtil::changeTextMessageErrorText(engine, textMessageId, edited);
    if (!storeError.isEmpty())
        errorText = storeError;
    if (!errorText.isEmpty())
        return refuse(errorText);
    return new UpdateTextMessageResponse(requestId, textMessageId);
}

// The request's type, markup, text and properties on the stored message, edited now by the requester.
TextMessage UpdateTextMessageRequestHandler::editedTextMessage(TextMessage textMessage,
                                                               const TextMessageProperties &sent) const
{
    textMessage.setTextMessageType(m_request.textMessageType());
    textMessage.setTextMarkupType(m_request.textMarkupType());
    textMessage.setText(m_request.text());
    TextMessageProperties properties = textMessage.properties();
    properties.setLastEditedUtcMillis(TextMessageHandlerUtil::nowUtcMillis());
    properties.setPriority(sent.priority());
    properties.setIssueType(sent.issueType());
    properties.setIssueStatus(sent.issueStatus());
    properties.setIssueAssignees(sent.issueAssignees());
    properties.setDateTimeDuration(sent.dateTimeDuration());
    properties.setRepliedToTextMessageId(sent.repliedToTextMessageId());
    textMessage = TextMessageHandlerUtil::withProperties(textMessage, properties);
    textMessage.markAsModifiedBy(m_userId);
    return textMessage;
}

} // namespace network_message_processor_impl
