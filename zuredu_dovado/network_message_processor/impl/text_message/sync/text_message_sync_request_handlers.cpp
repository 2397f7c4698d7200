/*
 * Both handlers answer within handle, reading the text message engine directly and returning the
 * finished response. One walks the requester's rooms and asks for a checksum of each at the page
 * size the client named; the other looks up the entries of a single id range after a membership
 * check.
 */
#include "text_message/sync/text_message_sync_request_handlers.h"

#include "text_message/text_message_handler_util.h"

#include "engine.h"
#include "engine_text.h"
#include "requester_standing.h"
#include "text_message_engine.h"
#include "text_message_id_to_last_modified_response.h"
#include "text_message_summary_checksums_response.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

Response *TextMessageSummaryChecksumsRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    TextMessageEngine *textMessageEngine = engine->textMessageEngine();
    QMap<qint64, QByteArray> checksums;
    for (qint64 roomId : engine->userToRoomRelationEngine()->roomIdsByUserId(m_userId)) {
        // The end position is a hint: with room ids in ascending order each insertion is cheap,
        // and in another order the map is still right, just slower to fill.
        checksums.insert(checksums.constEnd(), roomId,
                         textMessageEngine->textMessagePagesChecksumByRoomId(roomId, m_request.textMessagesPerPage()));
    }
    return new TextMessageSummaryChecksumsResponse(m_request.requestId(), checksums);
}

Response *TextMessageIdToLastModifiedRequestHandler::handle()
{
    const qint64 roomId = m_request.roomId();
    const EntityIdRange &range = m_request.textMessageIdRange();
    Engine *engine = m_server->engine();
    EntityIdToLastModifiedMap map;
    if (!RequesterStanding::isRoomMember(engine, m_userId, roomId)) {
        if (admitLogLine())
            qWarning().noquote() << "TextMessageIdToLastModifiedRequest refused:"
                                 << EngineText::userToRoomRelationNotFound(m_userId, roomId);
    } else if (!range.isNull() && range.firstEntityId() <= range.lastEntityId()) {
        // The engine is asked only for a range in order: 10 to 10 passes, while 20 to 10 leaves
        // the map empty, as a refusal does.
        map = engine->textMessageEngine()->textMessageIdToLastModifiedByRoomIdAndRange(roomId, range);
    }
    return new TextMessageIdToLastModifiedResponse(m_request.requestId(), roomId, range, map);
}

} // namespace network_message_processor_impl
