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
    Engine *engine = m_server->engine();
    const TextMessageSet newest = engine->textMessageEngine()->textMessagesByRoomIdAfterTextMessageId(
        m_request.roomId(), m_request.greaterThanTextMessageId(), boundedPageLimit(m_request.maxTextMessagesLimit()));
    // A page cut to its frame keeps the newest messages, as a smaller limit would have.
    TextMessagePageBudget::Candidates candidates =
        TextMessagePageBudget::gather(engine->attachmentEngine(), newest, TextMessagePageBudget::From::HighestId);
    // Everything the page holds is read in this turn; a change committed later reaches the client after it.
    takeAnswerPlace();
    TextMessagePageBudget::cutOnPool(
        this, std::move(candidates),
        [this](const TextMessagePageBudget::Page &page) {
            finalize(new LatestTextMessagesInRoomResponse(m_request.requestId(), m_request.roomId(),
                                                          page.textMessages, page.attachments));
        },
        [this] { answerFailedWork(); });
}

void TextMessagesInRoomRequestHandler::startAndDeleteLater()
{
    keepMessageInFlightUntilDestroyed();
    Engine *engine = m_server->engine();
    TextMessageEngine *textMessageEngine = engine->textMessageEngine();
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
    TextMessagePageBudget::Candidates candidates = TextMessagePageBudget::gather(
        engine->attachmentEngine(), textMessages,
        m_request.direction() == TextMessagesInRoomRequest::Next ? TextMessagePageBudget::From::LowestId
                                                                 : TextMessagePageBudget::From::HighestId,
        kCommentCountBytes);
    // The comment counts are read with the messages, in this turn, for every message the page may hold.
    const DiscussionChart chart = textMessageEngine->discussionChartRowsByRoomId(roomId);
    QMap<qint64, qint32> commentCounts;
    for (const TextMessage &textMessage : textMessages) {
        const qint64 textMessageId = textMessage.textMessageId();
        commentCounts.insert(commentCounts.constEnd(), textMessageId,
                             qint32(chart.discussionTextMessageIds(textMessageId).size()));
    }
    // Everything the page holds is read in this turn; a change committed later reaches the client after it.
    takeAnswerPlace();
    TextMessagePageBudget::cutOnPool(
        this, std::move(candidates),
        [this, commentCounts](const TextMessagePageBudget::Page &page) { answer(page, commentCounts); },
        [this] { answerFailedWork(); });
}

void TextMessagesInRoomRequestHandler::answer(const TextMessagePageBudget::Page &page,
                                              const QMap<qint64, qint32> &commentCounts)
{
    // The counts of the messages the page kept.
    QMap<qint64, qint32> pageCounts;
    for (const TextMessage &textMessage : page.textMessages) {
        const qint64 textMessageId = textMessage.textMessageId();
        pageCounts.insert(pageCounts.constEnd(), textMessageId, commentCounts.value(textMessageId));
    }
    finalize(new TextMessagesInRoomResponse(m_request.requestId(), m_request.roomId(),
                                            m_request.parentTextMessageId(), page.textMessages, page.attachments,
                                            pageCounts));
}

} // namespace network_message_processor_impl
