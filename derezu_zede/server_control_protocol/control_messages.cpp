#include "control_messages.h"

#include "to_string_builder.h"

#include <QDebug>

namespace zuredu_dovado_control_protocol {

namespace {

// Decoding stops at the first argument that is missing or of another kind.
template <typename Message>
Message wrongArgs(const ArgList &args)
{
    qCritical().noquote() << "Wrong args:" << args.toString();
    return Message();
}

} // namespace

ServerErrorEvent ServerErrorEvent::fromArgs(const ArgList &args)
{
    QString explanation;
    if (!args.getString(0, &explanation))
        return wrongArgs<ServerErrorEvent>(args);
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
    return bracketed(QStringLiteral("m_explanation=") + m_explanation);
}

PingRequest PingRequest::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    qint64 clientTimestampUtcMillis = 0;
    qint64 processId = 0;
    if (!args.getInt32(0, &requestId) || !args.getInt64(1, &clientTimestampUtcMillis)
        || !args.getInt64(2, &processId))
        return wrongArgs<PingRequest>(args);
    return PingRequest(requestId, clientTimestampUtcMillis, processId);
}

ArgList PingRequest::toArgs() const
{
    ArgList args;
    args.appendInt32(m_requestId);
    args.appendInt64(m_clientTimestampUtcMillis);
    args.appendInt64(m_processId);
    return args;
}

QString PingRequest::toString() const
{
    return bracketed(QStringLiteral("m_requestId=%1, m_clientTimestampUtcMillis=%2")
                         .arg(m_requestId)
                         .arg(m_clientTimestampUtcMillis));
}

PingResponse PingResponse::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    qint64 clientTimestampUtcMillis = 0;
    if (!args.getInt32(0, &requestId) || !args.getInt64(1, &clientTimestampUtcMillis))
        return wrongArgs<PingResponse>(args);
    return PingResponse(requestId, clientTimestampUtcMillis);
}

ArgList PingResponse::toArgs() const
{
    ArgList args;
    args.appendInt32(m_requestId);
    args.appendInt64(m_clientTimestampUtcMillis);
    return args;
}

QString PingResponse::toString() const
{
    return bracketed(QStringLiteral("m_requestId=%1, m_clientTimestampUtcMillis=%2")
                         .arg(m_requestId)
                         .arg(m_clientTimestampUtcMillis));
}

ServerInitialInfoRequest ServerInitialInfoRequest::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    if (!args.getInt32(0, &requestId))
        return wrongArgs<ServerInitialInfoRequest>(args);
    return ServerInitialInfoRequest(requestId);
}

ArgList ServerInitialInfoRequest::toArgs() const
{
    ArgList args;
    args.appendInt32(m_requestId);
    return args;
}

QString ServerInitialInfoRequest::toString() const
{
    return bracketed(QStringLiteral("m_requestId=%1").arg(m_requestId));
}

ServerInitialInfoResponse ServerInitialInfoResponse::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    qint64 processId = 0;
    QString workingDirectory;
    QString host;
    quint16 port = 0;
    if (!args.getInt32(0, &requestId) || !args.getInt64(1, &processId) || !args.getString(2, &workingDirectory)
        || !args.getString(3, &host) || !args.getUInt16(4, &port))
        return wrongArgs<ServerInitialInfoResponse>(args);
    return ServerInitialInfoResponse(requestId, processId, workingDirectory, host, port);
}

ArgList ServerInitialInfoResponse::toArgs() const
{
    ArgList args;
    args.appendInt32(m_requestId);
    args.appendInt64(m_processId);
    args.appendString(m_workingDirectory);
    args.appendString(m_host);
    args.appendUInt16(m_port);
    return args;
}

QString ServerInitialInfoResponse::toString() const
{
    ToStringBuilder builder(QStringLiteral("ServerInitialInfoResponse"));
    builder.addBool(QStringLiteral("isNull()"), isNull());
    builder.add(QStringLiteral("requestId()"), QString::number(m_requestId));
    builder.add(QStringLiteral("m_processId"), QString::number(m_processId));
    builder.add(QStringLiteral("m_workingDirectory"), m_workingDirectory);
    builder.add(QStringLiteral("m_host"), m_host);
    builder.add(QStringLiteral("m_port"), QString::number(m_port));
    return builder.toString();
}

CreateOrUpdateAdminAccountCommand CreateOrUpdateAdminAccountCommand::fromArgs(const ArgList &args)
{
    QString userName;
    QString passwordHash;
    qint64 lastModifiedUtcMillis = 0;
    if (!args.getString(0, &userName) || !args.getString(1, &passwordHash)
        || !args.getInt64(2, &lastModifiedUtcMillis))
        return wrongArgs<CreateOrUpdateAdminAccountCommand>(args);
    return CreateOrUpdateAdminAccountCommand(userName, passwordHash, lastModifiedUtcMillis);
}

ArgList CreateOrUpdateAdminAccountCommand::toArgs() const
{
    ArgList args;
    args.appendString(m_userName);
    args.appendString(m_passwordHash);
    args.appendInt64(m_lastModifiedUtcMillis);
    return args;
}

QString CreateOrUpdateAdminAccountCommand::toString() const
{
    ToStringBuilder builder(QStringLiteral("CreateOrUpdateAdminAccountCommand"));
    builder.addBool(QStringLiteral("isNull()"), isNull());
    builder.add(QStringLiteral("m_userName"), m_userName);
    builder.add(QStringLiteral("m_passwordHash.size()"), QString::number(m_passwordHash.size()));
    builder.add(QStringLiteral("m_lastModifiedUtcMillis"), QString::number(m_lastModifiedUtcMillis));
    return builder.toString();
}

} // namespace zuredu_dovado_control_protocol
