/*
 * Hashes a session id to a fixed length, dropping the last 4 of SHA-1's 20 bytes.
 */
#include "user_session_id_hash.h"

#include <QCryptographicHash>

namespace client_server_protocol {

QByteArray calculateUserSessionIdHash(const QByteArray &userSessionId)
{
    return QCryptographicHash::hash(userSessionId, QCryptographicHash::Sha1).left(16);
}

} // namespace client_server_protocol
