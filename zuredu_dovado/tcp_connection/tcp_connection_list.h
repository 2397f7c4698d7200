#pragma once

#include "socket_output_queue.h"

#include <QByteArray>
#include <QList>

#include <optional>

class TcpConnection;

namespace client_server_protocol {
class NetworkMessage;
}

// Connections handed around, and the broadcast of one message to them. Owns nothing.
class TcpConnectionList : public QList<TcpConnection *>
{
public:
    using QList<TcpConnection *>::QList;

    // The entries whose client protocol version lies in [minimum, maximum], each once, in list order; null
    // and repeated entries are logged and skipped.
    TcpConnectionList allByClientProtocolVersionRange(short minimum, short maximum) const;
    // Removes the entries bound to this session id, and null entries (logged).
    void removeAllByUserSessionId(const QByteArray &userSessionId);
    // Sends to each connection once, and only to those whose client has completed a handshake.
    void sendToClients(const client_server_protocol::NetworkMessage &networkMessage) const;
    // As sendToClients, for a message of which only the newest of its key is worth sending (a camera's latest
    // snapshot, keyed by its type and sender): a connection whose client has not yet been sent an earlier one of
    // the key sends this one in its place.
    void sendLatestToClients(const client_server_protocol::NetworkMessage &networkMessage,
                             const SocketOutputQueue::LatestKey &key) const;

private:
    void send(const client_server_protocol::NetworkMessage &networkMessage,
              const std::optional<SocketOutputQueue::LatestKey> &latestKey) const;
};
