/*
 * Answers a request for one room's map pages in two stages. The handler checks membership, copies
 * the map out of the engine and hands the copy to a pool task. The task builds the response
 * without touching the engine, and its done signal brings the response back to the handler, which
 * passes it to finalize.
 */
#include "text_message/sync/text_message_pages_request_handler.h"

#include "text_message/text_message_handler_util.h"

#include "engine.h"
#include "engine_text.h"
#include "requester_standing.h"
#include "text_message_engine.h"
#include "tsan_annotations.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QThreadPool>

using namespace client_server_protocol;

namespace network_message_processor_impl {

void TextMessagePagesRequestHandler::startAndDeleteLater()
{
    const qint64 roomId = m_request.roomId();
    Engine *engine = m_server->engine();
    if (!RequesterStanding::isRoomMember(engine, m_userId, roomId)) {
        if (admitLogLine())
            qWarning().noquote() << "TextMessagePagesRequest refused:"
                                 << EngineText::userToRoomRelationNotFound(m_userId, roomId);
        // The refusal reaches the client as an empty page list without an error text; the reason
        // goes to the log alone, and only when admitLogLine lets the line through.
        finalize(new TextMessagePagesResponse(m_request.requestId(), roomId, EntityPageList()));
        return;
    }
    auto *task = new CreateTextMessagePagesResponseTask(
        m_request, engine->textMessageEngine()->textMessageIdToLastModifiedByRoomId(roomId));
    // Connected before the start, with the handler as context: the answer comes back through the main
    // thread's event loop.
    connect(task, &CreateTextMessagePagesResponseTask::done, this,
            [this](TextMessagePagesResponse *response) { finalize(response); });
    SmartRunnable::start(QThreadPool::globalInstance(), task);
}

CreateTextMessagePagesResponseTask::CreateTextMessagePagesResponseTask(const TextMessagePagesRequest &request,
                                                                       const EntityIdToLastModifiedMap &map)
    : m_request(request)
    , m_map(map)
{
    // The pool deletes the task once it has run, so the handler must not use its pointer after the
    // start.
    setAutoDelete(true);
}

void CreateTextMessagePagesResponseTask::execute()
{
    auto *response = new TextMessagePagesResponse(m_request.requestId(), m_request.roomId(),
                                                  m_map.toEntityPageList(m_request.textMessagesPerPage()));
    TsanAnnotations::release(response); // made here, read on the main thread and the socket worker's
    emit done(response);
}

} // namespace network_message_processor_impl
