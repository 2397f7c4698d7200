/*
 * Handlers that each set one aspect of a stored message share a single path, changeTextMessage in
 * the base class. It gives the engine a callback that passes the message and a copy of its
 * properties to the handler's change, joins the two again and stamps the result. The change
 * overrides therefore only edit what they are given; storing, stamping, logging and the error
 * response stay in the base.
 */
#include "text_message/text_message_property_setter_handlers.h"

#include "text_message/text_message_handler_util.h"

#include "engine.h"
#include "engine_text.h"
#include "permission.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

ResponseError TextMessagePropertySetterBase::changeTextMessage(qint64 textMessageId, const QString &requestName)
{
    const auto refuse = [this, &requestName](const QString &errorText) {
        if (admitLogLine())
            qWarning().noquote() << requestName << "refused:" << errorText;
        return ResponseError(errorText);
    };

    // Lives outside the callback because a refusal by change itself does not come back through
    // storeError, which is empty in that case; the captured text is the only trace of it.
    QString errorText;
    const auto changed = [&](TextMessage textMessage) -> std::optional<TextMessage> {
        TextMessageProperties properties = textMessage.properties();
        errorText = change(&textMessage, &properties);
        // Returning no message tells the engine that there is nothing to store, so edits made
        // before the refusal are dropped with the local copies.
        if (!errorText.isEmpty())
            return std::nullopt;
        // change may have edited both objects, the type on the message and the rest on the
        // properties copy; without this step the edits to the copy would be lost.
        textMessage = TextMessageHandlerUtil::withProperties(textMessage, properties);
        if (stamp() == Stamp::ModifiedByRequester)
            textMessage.markAsModifiedBy(m_userId);
        else
            textMessage.setLastModifiedUtcMillis(TextMessageHandlerUtil::nowUtcMillis());
        return textMessage;
    };
    const QString storeError =
        TextMessageHandlerUtil::changeTextMessageErrorText(m_server->engine(), textMessageId, changed);
    // An error from the engine takes precedence; otherwise the text left by change stands, and
    // both being empty means success.
    if (!storeError.isEmpty())
        errorText = storeError;
    if (!errorText.isEmpty())
        return refuse(errorText);
    return ResponseError();
}

QString SetTextMessageTypeRequestHandler::change(TextMessage *textMessage, TextMessageProperties *properties)
{
    const TextMessageType newType = m_request.textMessageType();
    textMessage->setTextMessageType(newType);
    // Only these two types bring defaults. Becoming an issue replaces the assignees with the
    // requester alone, even if the message was an issue with others assigned; becoming a meeting
    // sets a start of now and a length of 1800000 ms, half an hour.
    if (newType == TextMessageType::Issue) {
        properties->setIssueAssignees(FlatSet<qint64>{m_userId});
    } else if (newType == TextMessageType::Meeting) {
        properties->setDateTimeDuration(DateTimeDuration(TextMessageHandlerUtil::nowUtcMillis(),
                                                         TextMessageHandlerUtil::DefaultMeetingDurationMillis));
    }
    return QString();
}

QString SetTextMessagePriorityRequestHandler::change(TextMessage *, TextMessageProperties *properties)
{
    properties->setPriority(m_request.textMessagePriority());
    return QString();
}

QString SetIssueTypeRequestHandler::change(TextMessage *, TextMessageProperties *properties)
{
    properties->setIssueType(m_request.issueType());
    return QString();
}

QString SetIssueStatusRequestHandler::change(TextMessage *, TextMessageProperties *properties)
{
    properties->setIssueStatus(m_request.issueStatus());
    return QString();
}

QString SetIssueAssigneesRequestHandler::change(TextMessage *, TextMessageProperties *properties)
{
    properties->setIssueAssignees(m_request.issueAssigneesUserIds());
    return QString();
}

QString SetMeetingDateTimeDurationRequestHandler::change(TextMessage *, TextMessageProperties *properties)
{
    properties->setDateTimeDuration(m_request.meetingDateTimeDuration());
    return QString();
}

QString SetTextMessageUserReactionRequestHandler::change(TextMessage *, TextMessageProperties *properties)
{
    // Filed under the requester's own id, so a request cannot set a reaction for another user.
    properties->userReactions().setUserReaction(m_userId, m_request.reactionUnicodeText());
    return QString();
}

} // namespace network_message_processor_impl
