/*
 * Answers the steps by which a client narrows down where its attachment records differ from the
 * server's. Each handler reads from the attachment engine and changes no record. The sizes a
 * client may ask for are bounded on the way: page sizes by pageLimit(), lists of ids by
 * answeredPart(). Input outside the rules gets a shorter or empty answer of the usual type, not an
 * error.
 */
#include "attachment/attachment_sync_request_handlers.h"

#include "attachment/attachment_handler_util.h"

#include "attachment_engine.h"
#include "attachment_id_to_last_modified_response.h"
#include "attachment_pages_response.h"
#include "attachment_summary_checksums_response.h"
#include "attachments_response.h"
#include "engine.h"
#include "engine_text.h"
#include "requester_standing.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

Response *AttachmentSummaryChecksumsRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    AttachmentEngine *attachmentEngine = engine->attachmentEngine();
    // AttachmentPagesRequestHandler bounds the page size in the same way, so a request for 5000
    // per page means 1000 in both. With different bounds the checksums and the pages would
    // describe different divisions of the same records.
    const qint32 pageLimit = AttachmentHandlerUtil::pageLimit(m_request.attachmentsPerPage());
    QMap<qint64, QByteArray> checksums;
    // The hint constEnd() saves the search when the room ids come in ascending order. In another
    // order the map would still be right, only slower to fill.
    for (qint64 roomId : engine->userToRoomRelationEngine()->roomIdsByUserId(m_userId))
        checksums.insert(checksums.constEnd(), roomId,
                         attachmentEngine->attachmentPagesChecksumByRoomId(roomId, pageLimit));
    return new AttachmentSummaryChecksumsResponse(m_request.requestId(), checksums);
}

Response *AttachmentPagesRequestHandler::handle()
{
    const qint64 roomId = m_request.roomId();
    return new AttachmentPagesResponse(m_request.requestId(), roomId,
                                       m_server->engine()->attachmentEngine()->attachmentPagesByRoomId(
                                           roomId, AttachmentHandlerUtil::pageLimit(m_request.attachmentsPerPage())));
}

Response *AttachmentIdToLastModifiedRequestHandler::handle()
{
    const qint64 roomId = m_request.roomId();
    const EntityIdRange &range = m_request.attachmentIdRange();
    Engine *engine = m_server->engine();
    EntityIdToLastModifiedMap map;
    if (!RequesterStanding::isRoomMember(engine, m_userId, roomId)) {
        if (admitLogLine())
            qWarning().noquote() << "AttachmentIdToLastModifiedRequest refused:"
                                 << EngineText::userToRoomRelationNotFound(m_userId, roomId);
    } else if (!range.isNull() && range.firstEntityId() <= range.lastEntityId()) {
        // A null range or one whose ends are reversed does not get here and leaves the map empty,
        // while 5 to 5 asks for the single id 5. The answer repeats the range as it was asked.
        map = engine->attachmentEngine()->attachmentIdToLastModifiedByRoomIdAndRange(roomId, range);
    }
    return new AttachmentIdToLastModifiedResponse(m_request.requestId(), roomId, range, map);
}

AttachmentsRequest AttachmentsRequestHandler::answeredPart(const AttachmentsRequest &request)
{
    const FlatSet<qint64> &attachmentIds = request.attachmentIds();
    // The early return also keeps first() below within the list, as it must not be asked for more
    // than there is. With 10000 ids the request stays whole; with 10001 the highest id is dropped.
    if (attachmentIds.size() <= AttachmentHandlerUtil::MaxIdCount)
        return request;
    return AttachmentsRequest(request.requestId(),
                              FlatSet<qint64>(attachmentIds.values().first(AttachmentHandlerUtil::MaxIdCount)));
}

Response *AttachmentsRequestHandler::handle()
{
    const AttachmentsRequest answered = answeredPart(m_request);
    // admitLogLine() comes last, so it is asked only when ids were really cut off.
    if (answered.attachmentIds().size() < m_request.attachmentIds().size() && admitLogLine())
        qWarning() << "AttachmentsRequest names" << m_request.attachmentIds().size() << "ids; answered for the first"
                   << AttachmentHandlerUtil::MaxIdCount;
    return new AttachmentsResponse(
        m_request.requestId(),
        m_server->engine()->attachmentEngine()->attachmentsByAttachmentIds(answered.attachmentIds().values()));
}

} // namespace network_message_processor_impl
