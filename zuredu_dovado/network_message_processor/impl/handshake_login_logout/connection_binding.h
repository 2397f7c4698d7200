#pragma once

#include <QByteArray>

class TcpConnection;
class ZureduDovado;

namespace network_message_processor_impl {

// The rules by which a login or a connection initialisation binds a client connection to a user session. A
// connection bound to a live session serves it for the rest of its life: binding it again is refused, so that the
// client never hears of a success that changed nothing. A connection whose session has ended may take a new one.
class ConnectionBinding
{
public:
    ConnectionBinding(TcpConnection *connection, ZureduDovado *server);

    // Whether the connection is bound to a session that still exists.
    bool isBoundToLiveUserSession() const;
    // Whether bind would bind the connection to another session now.
    bool mayBind() const;
    // Binds the connection to the session; call only when mayBind holds.
    void bind(const QByteArray &userSessionId) const;

private:
    TcpConnection *m_connection;
    ZureduDovado *m_server;
};

} // namespace network_message_processor_impl
