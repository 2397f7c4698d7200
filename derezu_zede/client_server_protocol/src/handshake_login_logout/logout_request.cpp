#include "logout_request.h"

#include "arg_reader.h"
#include "args_log_text.h"
#include "to_string_builder.h"

#include <QDebug>

namespace client_server_protocol {

LogoutRequest::LogoutRequest()
    : Request(NetworkMessageType::LogoutRequest)
{
}

LogoutRequest::LogoutRequest(quint32 requestId)
    : Request(NetworkMessageType::LogoutRequest, requestId)
{
}

LogoutRequest LogoutRequest::fromArgs(const ArgList &args)
{
    ArgReader reader(args);
    const quint32 requestId = static_cast<quint32>(reader.readInt32());
    if (reader.hasError()) {
        qCritical() << "Wrong args:" << argsLogText(args);
        return LogoutRequest();
    }
    return LogoutRequest(requestId);
}

ArgList LogoutRequest::toArgs() const
{
    ArgList args;
    args.appendInt32(static_cast<qint32>(requestId()));
    return args;
}

QString LogoutRequest::toString() const
{
    ToStringBuilder builder(QStringLiteral("LogoutRequest"));
    builder.addBool(QStringLiteral("m_isNull"), isNull());
    builder.add(QStringLiteral("requestId()"), QString::number(requestId()));
    return builder.toString();
}

LogoutResponse::LogoutResponse()
    : Response(NetworkMessageType::LogoutResponse)
{
}

LogoutResponse::LogoutResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::LogoutResponse, requestId, error)
{
}

LogoutResponse LogoutResponse::fromArgs(const ArgList &args)
{
    ArgReader reader(args);
    const quint32 requestId = static_cast<quint32>(reader.readInt32());
    const QByteArray errorBytes = reader.readByteArray();
    if (reader.hasError()) {
        qCritical() << "Wrong args:" << argsLogText(args);
        return LogoutResponse();
    }
    return LogoutResponse(requestId, ResponseError::fromByteArray(errorBytes));
}

ArgList LogoutResponse::toArgs() const
{
    ArgList args;
    args.appendInt32(static_cast<qint32>(requestId()));
    args.appendByteArray(error().toByteArray());
    return args;
}

QString LogoutResponse::toString() const
{
    ToStringBuilder builder(QStringLiteral("LogoutResponse"), Response::toString());
    return builder.toString();
}

} // namespace client_server_protocol
