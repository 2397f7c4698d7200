#include "handshake_login_logout/connection_binding.h"

#include "tcp_connection.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

namespace network_message_processor_impl {

ConnectionBinding::ConnectionBinding(TcpConnection *connection, ZureduDovado *server)
    : m_connection(connection)
    , m_server(server)
{
}

bool ConnectionBinding::isBoundToLiveUserSession() const
{
    const QByteArray &bound = m_connection->userSessionId();
    return !bound.isEmpty() && m_server->userSessionPool()->findByUserSessionId(bound) != nullptr;
}

bool ConnectionBinding::mayBind() const
{
    // A connection keeps the id of its ended session, and TcpConnection binds only once: until it can move a
    // connection to a new session, such a connection is refused like one bound to a live session.
    return m_connection->userSessionId().isEmpty();
}

void ConnectionBinding::bind(const QByteArray &userSessionId) const
{
    // From now on the connection's messages take the turn of its user, with his other connections.
    if (const UserSession *session = m_server->userSessionPool()->findByUserSessionId(userSessionId))
        m_connection->setTurnUser(session->userId());
    m_connection->setUserSessionId(userSessionId);
}

} // namespace network_message_processor_impl
