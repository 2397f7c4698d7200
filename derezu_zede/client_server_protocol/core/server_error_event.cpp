/*
 * Carries one explanation text as element 0 of its argument list. toArgs writes it there and
 * fromArgs reads it back, giving the null event when that element cannot be read as a string.
 */
#include "server_error_event.h"

#include "args_log_text.h"
#include "decoding_log.h"
#include "to_string_builder.h"

#include <QDebug>

namespace client_server_protocol {

ServerErrorEvent::ServerErrorEvent()
    : NetworkMessage(NetworkMessageType::ServerErrorEvent, true)
{
}

ServerErrorEvent::ServerErrorEvent(const QString &explanation)
    : NetworkMessage(NetworkMessageType::ServerErrorEvent, false)
    , m_explanation(explanation)
{
}

ServerErrorEvent ServerErrorEvent::fromArgs(const ArgList &args)
{
    QString explanation;
    if (!args.getString(0, &explanation)) {
        // Only the types and sizes of the elements are logged, since the text may quote what a
        // user sent. A suppressed line changes nothing in the result.
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical() << "Wrong args:" << argsLogText(args);
        return ServerErrorEvent();
    }
    return ServerErrorEvent(explanation);
}

ArgList ServerErrorEvent::toArgs() const
{
    ArgList args;
    args.appendString(m_explanation);
    return args;
}

QString ServerErrorEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("ServerErrorEvent"));
    builder.addBool(QStringLiteral("m_isNull"), isNull());
    builder.add(QStringLiteral("m_explanation"), m_explanation);
    return builder.toString();
}

} // namespace client_server_protocol
