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

// A page is at most MaxPageLimit messages, whatever the client asks for, and at least one.
int boundedPageLimit(qint32 limit)
{
    return qBound(qint32(1), limit, qint32(TextMessageHandlerUtil::MaxPageLimit));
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
    // The answer carries the messages from the lowest id up as far as they fit its list: the reading stops there.
    const QList<qint64> &ids = answered.textMessageIds().values();
    TextMessageEngine *textMessageEngine = m_server->engine()->textMessageEngine();
    qsizetype next = 0;
    const TextMessagePageBudget::Candidates candidates = TextMessagePageBudget::gatherInBatches(
        nullptr,
        [&](std::optional<qint64>, int count) {
            // The ids the user may not read, or that name no message, take no room: the batch goes on past them.
            QList<TextMessage> batch;
            while (batch.size() < count && next < ids.size()) {
                const QList<qint64> part = ids.mid(next, count - batch.size());
                next += part.size();
                batch += textMessageEngine->textMessagesByTextMessageIdsForUser(part, m_userId).textMessages();
            }
            return TextMessageSet(batch);
        },
        TextMessagePageBudget::From::LowestId, int(ids.size()));
    finalize(new TextMessagesResponse(m_request.requestId(), TextMessageSet(candidates.inOrder)));
}

void LatestTextMessagesInRoomRequestHandler::startAndDeleteLater()
{
    keepMessageInFlightUntilDestroyed();
    Engine *engine = m_server->engine();
    TextMessageEngine *textMessageEngine = engine->textMessageEngine();
    const qint64 roomId = m_request.roomId();
    const qint64 greaterThanId = m_request.greaterThanTextMessageId();
    // A page cut to its frame keeps the newest messages, as a smaller limit would have; they are read from the
    // newest down until the page is surely full.
    TextMessagePageBudget::Candidates candidates = TextMessagePageBudget::gatherInBatches(
        engine->attachmentEngine(),
        [&](std::optional<qint64> boundary, int count) {
            return boundary
                ? textMessageEngine->textMessagesByRoomIdBetweenTextMessageIds(roomId, greaterThanId, *boundary, count)
                : textMessageEngine->textMessagesByRoomIdAfterTextMessageId(roomId, greaterThanId, count);
        },
        TextMessagePageBudget::From::HighestId, boundedPageLimit(m_request.maxTextMessagesLimit()));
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
    const bool next = m_request.direction() == TextMessagesInRoomRequest::Next;
    const qint64 boundaryId = m_request.boundaryTextMessageId();

    // A page cut to its frame keeps the messages nearest to the boundary, as a smaller limit would have; they are
    // read from the boundary on until the page is surely full. Each message also has its entry in the comment
    // counts: an Int64 and an Int32.
    constexpr qsizetype kCommentCountBytes = 9 + 5;
    TextMessagePageBudget::Candidates candidates = TextMessagePageBudget::gatherInBatches(
        engine->attachmentEngine(),
        [&](std::optional<qint64> boundary, int count) {
            const qint64 from = boundary.value_or(boundaryId);
            return next ? textMessageEngine->discussionTextMessagesAfter(roomId, parentTextMessageId, from, count)
                        : textMessageEngine->discussionTextMessagesBefore(roomId, parentTextMessageId, from, count);
        },
        next ? TextMessagePageBudget::From::LowestId : TextMessagePageBudget::From::HighestId,
        boundedPageLimit(m_request.maxTextMessagesLimit()), kCommentCountBytes);
    // The comment counts are read with the messages, in this turn, for every message the page may hold.
    const DiscussionChart chart = textMessageEngine->discussionChartRowsByRoomId(roomId);
    QMap<qint64, qint32> commentCounts;
    for (const TextMessage &textMessage : TextMessageSet(candidates.inOrder)) {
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
