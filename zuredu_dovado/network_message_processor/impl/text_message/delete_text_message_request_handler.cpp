#include "text_message/delete_text_message_request_handler.h"

#include "delete_text_message_request.h"
#include "engine.h"
#include "text_message_engine.h"
#include "zuredu_dovado.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

Response *DeleteTextMessageRequestHandler::handle()
{
    // An unknown id is the engine's to log; the client's copy is gone either way.
    m_server->engine()->textMessageEngine()->deleteTextMessageByTextMessageId(m_request.textMessageId());
    return new DeleteTextMessageResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
