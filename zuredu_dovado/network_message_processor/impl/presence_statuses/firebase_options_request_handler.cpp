/*
 * Answers with the Firebase part of the server's push notification options, read from the server
 * property engine anew for each request.
 */
#include "presence_statuses/firebase_options_request_handler.h"

#include "engine.h"
#include "firebase_options_response.h"
#include "server_property_engine.h"
#include "server_push_notification_options.h"
#include "zuredu_dovado.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

FirebaseOptionsRequestHandler::FirebaseOptionsRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *FirebaseOptionsRequestHandler::handle()
{
    // The options are fetched whole, but only their Firebase part goes into the answer.
    const ServerPushNotificationOptions options =
        m_server->engine()->serverPropertyEngine()->serverPushNotificationOptions();
    return new FirebaseOptionsResponse(m_request.requestId(), options.firebaseOptions());
}

} // namespace network_message_processor_impl
