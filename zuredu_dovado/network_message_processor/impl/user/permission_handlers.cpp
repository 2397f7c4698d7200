/*
 * Reads and replaces the server's basic permission sets and one user's personal global
 * permissions. The handlers for basic sets pass values straight between the request or response
 * and the server property engine. The personal set belongs to an account, so its handler goes
 * through the user engine's data and rebuilds the user with one property changed. Handlers return
 * their response directly and keep no state between requests.
 */
#include "user/permission_handlers.h"

#include "user/user_handler_util.h"

#include "basic_global_permissions_response.h"
#include "basic_private_room_permissions_response.h"
#include "basic_public_room_permissions_response.h"
#include "engine.h"
#include "engine_text.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "zuredu_dovado.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

Response *BasicGlobalPermissionsRequestHandler::handle()
{
    return new BasicGlobalPermissionsResponse(m_request.requestId(),
                                              m_server->engine()->serverPropertyEngine()->basicGlobalPermissions());
}

Response *BasicPublicRoomPermissionsRequestHandler::handle()
{
    return new BasicPublicRoomPermissionsResponse(
        m_request.requestId(), m_server->engine()->serverPropertyEngine()->basicPublicRoomPermissions());
}

Response *BasicPrivateRoomPermissionsRequestHandler::handle()
{
    return new BasicPrivateRoomPermissionsResponse(
        m_request.requestId(), m_server->engine()->serverPropertyEngine()->basicPrivateRoomPermissions());
}

Response *SetBasicGlobalPermissionsRequestHandler::handle()
{
    // The new set is stored before the response is made. A default-constructed ResponseError in
    // the response stands for success.
    m_server->engine()->serverPropertyEngine()->setBasicGlobalPermissions(m_request.basicGlobalPermissions());
    return new SetBasicGlobalPermissionsResponse(m_request.requestId(), ResponseError());
}

Response *SetBasicPublicRoomPermissionsRequestHandler::handle()
{
    m_server->engine()->serverPropertyEngine()->setBasicPublicRoomPermissions(m_request.basicPublicRoomPermissions());
    return new SetBasicPublicRoomPermissionsResponse(m_request.requestId(), ResponseError());
}

Response *SetBasicPrivateRoomPermissionsRequestHandler::handle()
{
    m_server->engine()->serverPropertyEngine()->setBasicPrivateRoomPermissions(
        m_request.basicPrivateRoomPermissions());
    return new SetBasicPrivateRoomPermissionsResponse(m_request.requestId(), ResponseError());
}

Response *SetPersonalGlobalPermissionsRequestHandler::handle()
{
    // The callback gets the stored user and returns the one to put in its place. An empty returned
    // text means that the change was made.
    const QString missing = changeUserErrorText(m_server->engine(), m_request.userId(), [this](const User &user) {
        // Starts from a copy of the user's current properties, so that those not set here, such as
        // the e-mail address, are kept. Name, password hash, status and administrator flag are
        // likewise taken over from the existing user.
        UserProperties properties = user.properties();
        properties.setPersonalGlobalPermissions(m_request.personalGlobalPermissions());
        return std::optional<User>(
            rebuiltUser(user, user.userName(), user.passwordHash(), user.status(), user.isAdmin(), properties));
    });
    return new SetPersonalGlobalPermissionsResponse(m_request.requestId(),
                                                    missing.isEmpty() ? ResponseError() : ResponseError(missing));
}

} // namespace network_message_processor_impl
