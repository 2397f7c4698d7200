#pragma once

#include "control_network_message.h"

namespace zuredu_dovado_control_protocol {

// The control server reports a problem in words.
class ServerErrorEvent : public NetworkMessage
{
public:
    ServerErrorEvent() : NetworkMessage(NetworkMessageType::ServerErrorEvent, true) {}
    explicit ServerErrorEvent(const QString &explanation)
        : NetworkMessage(NetworkMessageType::ServerErrorEvent, false), m_explanation(explanation)
    {
    }

    static ServerErrorEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

    QString m_explanation;
};

// The server announces itself: its clock and its process id.
class PingRequest : public Request
{
public:
    PingRequest() : Request(NetworkMessageType::PingRequest, true, 0) {}
    PingRequest(qint32 requestId, qint64 clientTimestampUtcMillis, qint64 processId)
        : Request(NetworkMessageType::PingRequest, false, requestId),
          m_clientTimestampUtcMillis(clientTimestampUtcMillis), m_processId(processId)
    {
    }

    static PingRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

    qint64 m_clientTimestampUtcMillis = 0;
    qint64 m_processId = 0;
};

class PingResponse : public Response
{
public:
    PingResponse() : Response(NetworkMessageType::PingResponse, true, 0) {}
    PingResponse(qint32 requestId, qint64 clientTimestampUtcMillis)
        : Response(NetworkMessageType::PingResponse, false, requestId),
          m_clientTimestampUtcMillis(clientTimestampUtcMillis)
    {
    }

    static PingResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

    qint64 m_clientTimestampUtcMillis = 0;
};

// The control server asks for the process facts and the listening address.
class ServerInitialInfoRequest : public Request
{
public:
    ServerInitialInfoRequest() : Request(NetworkMessageType::ServerInitialInfoRequest, true, 0) {}
    explicit ServerInitialInfoRequest(qint32 requestId)
        : Request(NetworkMessageType::ServerInitialInfoRequest, false, requestId)
    {
    }

    static ServerInitialInfoRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;
};

class ServerInitialInfoResponse : public Response
{
public:
    ServerInitialInfoResponse() : Response(NetworkMessageType::ServerInitialInfoResponse, true, 0) {}
    ServerInitialInfoResponse(qint32 requestId, qint64 processId, const QString &workingDirectory,
                              const QString &host, quint16 port)
        : Response(NetworkMessageType::ServerInitialInfoResponse, false, requestId), m_processId(processId),
          m_workingDirectory(workingDirectory), m_host(host), m_port(port)
    {
    }

    static ServerInitialInfoResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

    qint64 m_processId = 0;
    QString m_workingDirectory;
    QString m_host;
    quint16 m_port = 0;
};

// The control server's administrator account: created, or updated when the command is newer than the account.
class CreateOrUpdateAdminAccountCommand : public NetworkMessage
{
public:
    CreateOrUpdateAdminAccountCommand() : NetworkMessage(NetworkMessageType::CreateOrUpdateAdminAccountCommand, true) {}
    CreateOrUpdateAdminAccountCommand(const QString &userName, const QString &passwordHash,
                                      qint64 lastModifiedUtcMillis)
        : NetworkMessage(NetworkMessageType::CreateOrUpdateAdminAccountCommand, false), m_userName(userName),
          m_passwordHash(passwordHash), m_lastModifiedUtcMillis(lastModifiedUtcMillis)
    {
    }

    static CreateOrUpdateAdminAccountCommand fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The password hash shows by its length only.
    QString toString() const override;

    QString m_userName;
    QString m_passwordHash;
    qint64 m_lastModifiedUtcMillis = 0;
};

} // namespace zuredu_dovado_control_protocol
