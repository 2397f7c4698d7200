#pragma once

#include <QByteArray>

namespace client_server_protocol {

// The 16 raw bytes that name a user session in datagrams: the first 16 bytes of the SHA-1 of its id.
QByteArray calculateUserSessionIdHash(const QByteArray &userSessionId);

} // namespace client_server_protocol
