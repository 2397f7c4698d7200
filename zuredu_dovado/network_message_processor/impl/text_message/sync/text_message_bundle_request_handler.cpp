/*
 * Fills one size-limited bundle with messages from several rooms and answers with whatever fitted.
 * The room loop and the per-room helper share a single budget object, which collects messages and
 * attachments and remembers when it is full, so a limit reached inside one room also ends the walk
 * over the rooms.
 */
#include "text_message/sync/text_message_bundle_request_handler.h"

#include "text_message/sync/text_message_page_budget.h"

#include "attachment_engine.h"
#include "attachment_set.h"
#include "engine.h"
#include "engine_text.h"
#include "flat_set.h"
#include "text_message_bundle_response.h"
#include "text_message_engine.h"
#include "text_message_set.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

void TextMessageBundleRequestHandler::startAndDeleteLater()
{
    Engine *engine = m_server->engine();
    const FlatSet<qint64> ownRoomIds(engine->userToRoomRelationEngine()->roomIdsByUserId(m_userId));
    // Rooms come in ascending id and each room's messages in ascending id: the lists grow in order.
    TextMessagePageBudget bundle(engine->attachmentEngine());
    const QMap<qint64, qint64> &wanted = m_request.roomIdToMinTextMessageIdMap();
    // Rooms not his own are left out and told in one line, whatever their number.
    qint64 firstNotOwnRoomId = -1;
    qsizetype notOwnRooms = 0;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        // Rooms after this point are not looked at, so they do not count towards the warning
        // either.
        if (bundle.textMessages().size() >= MaxBundleSize || bundle.isFull())
            break;
        if (!ownRoomIds.contains(it.key())) {
            if (notOwnRooms++ == 0)
                firstNotOwnRoomId = it.key();
            continue;
        }
        textMessagesWithTheirAttachments(it.key(), it.value(), &bundle);
    }
    // With three such rooms, the first being 12, the line names 12 and "2 more".
    if (notOwnRooms > 0 && admitLogLine()) {
        if (notOwnRooms == 1)
            qWarning() << "Attempt to retrieve TextMessage-s from not own room:" << firstNotOwnRoomId;
        else
            qWarning() << "Attempt to retrieve TextMessage-s from not own room:" << firstNotOwnRoomId << "and"
                       << notOwnRooms - 1 << "more";
    }
    finalize(new TextMessageBundleResponse(m_request.requestId(), bundle.textMessageSet(), bundle.attachmentSet()));
}

void TextMessageBundleRequestHandler::textMessagesWithTheirAttachments(qint64 roomId, qint64 minTextMessageId,
                                                                       TextMessagePageBudget *bundle)
{
    TextMessageEngine *textMessageEngine = m_server->engine()->textMessageEngine();
    const DiscussionChart chart = textMessageEngine->discussionChartRowsByRoomId(roomId);
    const QMap<qint64, qint64> &createdByTextMessageId = chart.createdUtcMillisByTextMessageId();
    // lowerBound includes the minimum itself: with ids 10, 20 and 30, a minimum of 20 starts at
    // 20, and 15 does too.
    for (auto it = createdByTextMessageId.lowerBound(minTextMessageId); it != createdByTextMessageId.cend(); ++it) {
        if (bundle->textMessages().size() >= MaxBundleSize)
            return;
        const TextMessage textMessage = textMessageEngine->textMessageByTextMessageId(it.key());
        // Ends this room only; the budget is not marked full, so the caller goes on with the next
        // room.
        if (textMessage.isNull()) {
            qCritical().noquote() << EngineText::textMessageNotFound(it.key());
            return;
        }
        // The budget takes its first message even if that alone exceeds the byte limit, so an
        // oversized message cannot leave the bundle empty.
        if (!bundle->add(textMessage))
            return;
    }
}

} // namespace network_message_processor_impl
