/*
 * Logs failed message decodes and gives session ids a printable form, their hash in hex.
 */
#include "message_fields.h"

#include "args_log_text.h"
#include "decoding_log.h"
#include "user_session_id_hash.h"

#include <QMessageLogger>

namespace client_server_protocol::message_fields_impl {

void logFailure(const MessageSource &source, const ArgList &args, const ArgReader &reader, bool readerError)
{
    // Asked first, so a line that is not admitted costs no formatting of the list.
    if (!client_server_protocol_impl::admitDecodingLine())
        return;
    QMessageLogger logger(source.file, source.line, source.function);
    // Without an error text the record falls back to the argument list.
    if (readerError && !reader.errorText().isEmpty())
        logger.critical() << reader.errorText();
    else
        logger.critical() << "Wrong args:" << argsLogText(args);
}

QString sessionIdHashText(const QByteArray &userSessionId)
{
    // An empty id stays an empty text and is not hashed.
    if (userSessionId.isEmpty())
        return QString();
    return QString::fromLatin1(calculateUserSessionIdHash(userSessionId).toHex());
}

} // namespace client_server_protocol::message_fields_impl
