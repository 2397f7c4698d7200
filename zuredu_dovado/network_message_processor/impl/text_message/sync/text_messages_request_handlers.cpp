#include "text_message/sync/text_messages_request_handlers.h"

#include "text_message/sync/text_message_page_budget.h"
#include "text_message/text_message_handler_util.h"

#include "attachment_engine.h"
#include "attachment_set.h"
#include "engine.h"
#include "latest_text_messages_in_room_response.h"
#include "text_message_engine.h"
#include "text_message_set.h"
#include "text_messages_in_room_response.h"
#include "text_messages_response.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// A page is at most MaxPageLimit messages, whatever the client asks for.
int boundedPageLimit(qint32 limit)
{
    return qMin(limit, qint32(TextMessageHandlerUtil::MaxPageLimit));
}

} // namespace

TextMessagesRequest TextMessagesRequestHandler::answeredPart(const TextMessagesRequest &request)
{
    const FlatSet<qint64> &textMessageIds = request.textMessageIds();
    if (textMessageIds.size() <= TextMessageHandlerUtil::MaxIdCount)
        return request;
    return TextMessagesRequest(request.requestId(),
                               FlatSet<qint64>(textMessageIds.values().first(TextMessageHandlerUtil::MaxIdCount)));
}

void TextMessagesRequestHandler::startAndDeleteLater()
{
    const TextMessagesRequest answered = answeredPart(m_request);
    if (answered.textMessageIds().size() < m_request.textMessageIds().size() && admitLogLine())
        qWarning().noquote() << "TextMessagesRequest names" << m_request.textMessageIds().size()
                             << "ids; answered for the first" << TextMessageHandlerUtil::MaxIdCount;
    const TextMessageSet textMessages = m_server->engine()->textMessageEngine()->textMessagesByTextMessageIdsForUser(
        answered.textMessageIds().values(), m_userId);
    finalize(new TextMessagesResponse(m_request.requestId(), textMessages));
}

void LatestTextMessagesInRoomRequestHandler::startAndDeleteLater()
{
    keepMessageInFlightUntilDestroyed();
    const TextMessageSet newest = m_server->engine()->textMessageEngine()->textMessagesByRoomIdAfterTextMessageId(
        m_request.roomId(), m_request.greaterThanTextMessageId(), boundedPageLimit(m_request.maxTextMessagesLimit()));
    // A page cut to its frame keeps the newest messages, as a smaller limit would have.
    TextMessagePageBudget::countOnPool(
        this, newest, TextMessagePageBudget::From::HighestId, 0, [this](const TextMessagePageBudget::Counted &counted) {
            guard(this, [this, &counted] {
                TextMessagePageBudget page(m_server->engine()->attachmentEngine());
                page.addAll(counted);
                finalize(new LatestTextMessagesInRoomResponse(m_request.requestId(), m_request.roomId(),
                                                              page.textMessageSet(), page.attachmentSet()));
            });
        });
}

void TextMessagesInRoomRequestHandler::startAndDeleteLater()
{
    keepMessageInFlightUntilDestroyed();
    TextMessageEngine *textMessageEngine = m_server->engine()->textMessageEngine();
    const qint64 roomId = m_request.roomId();
    const qint64 parentTextMessageId = m_request.parentTextMessageId();
    const int limit = boundedPageLimit(m_request.maxTextMessagesLimit());
    const TextMessageSet textMessages = m_request.direction() == TextMessagesInRoomRequest::Next
        ? textMessageEngine->discussionTextMessagesAfter(roomId, parentTextMessageId,
                                                         m_request.boundaryTextMessageId(), limit)
        : textMessageEngine->discussionTextMessagesBefore(roomId, parentTextMessageId,
                                                          m_request.boundaryTextMessageId(), limit);

    // A page cut to its frame keeps the messages nearest to the boundary, as a smaller limit would have. Each
    // message also has its entry in the comment counts: an Int64 and an Int32.
    constexpr qsizetype kCommentCountBytes = 9 + 5;
    TextMessagePageBudget::countOnPool(
        this, textMessages,
        m_request.direction() == TextMessagesInRoomRequest::Next ? TextMessagePageBudget::From::LowestId
                                                                 : TextMessagePageBudget::From::HighestId,
        kCommentCountBytes, [this](const TextMessagePageBudget::Counted &counted) {
            guard(this, [this, &counted] {
                TextMessagePageBudget page(m_server->engine()->attachmentEngine(), kCommentCountBytes);
                page.addAll(counted);
                answer(page);
            });
        });
}

void TextMessagesInRoomRequestHandler::answer(const TextMessagePageBudget &page)
{
    TextMessageEngine *textMessageEngine = m_server->engine()->textMessageEngine();
    const qint64 roomId = m_request.roomId();
    const qint64 parentTextMessageId = m_request.parentTextMessageId();
    const TextMessageSet pageMessages = page.textMessageSet();

    const DiscussionChart chart = textMessageEngine->discussionChartRowsByRoomId(roomId);
    QMap<qint64, qint32> commentCounts;
    for (const TextMessage &textMessage : pageMessages) {
        const qint64 textMessageId = textMessage.textMessageId();
        commentCounts.insert(commentCounts.constEnd(), textMessageId,
                             qint32(chart.discussionTextMessageIds(textMessageId).size()));
    }
    finalize(new TextMessagesInRoomResponse(m_request.requestId(), roomId, parentTextMessageId, pageMessages,
                                            page.attachmentSet(), commentCounts));
}

} // namespace network_message_processor_impl
