#pragma once

#include "control_network_message.h"
#include "value_fields.h"

// The body of a control message class from its field list Class_FIELDS (see value_fields.h): the null
// constructor Class(), the value constructor, the three operations and the members, public as the link reads them.
// Events take (fields...), requests and responses (requestId, fields...).
// clang-format off
#define TESMAR_CONTROL_MESSAGE_CLASS_(Class, Base, nullArgs, head, baseArgs, oneFieldCount)                            \
public:                                                                                                                \
    Class()                                                                                                            \
        : Base(NetworkMessageType::Class TESMAR_UNPAREN_ nullArgs)                                                     \
    {                                                                                                                  \
    }                                                                                                                  \
    TESMAR_FIELD_CONSTRUCTOR_(Class, head, Base(NetworkMessageType::Class TESMAR_UNPAREN_ baseArgs), oneFieldCount)    \
                                                                                                                       \
    static Class fromArgs(const ArgList &args);                                                                        \
    ArgList toArgs() const override;                                                                                   \
    QString toString() const override;                                                                                 \
                                                                                                                       \
    Class##_FIELDS(TESMAR_FIELD_MEMBER_)
// clang-format on

#define TESMAR_CONTROL_EVENT_FIELDS(Class)                                                                             \
    TESMAR_CONTROL_MESSAGE_CLASS_(Class, NetworkMessage, (, true), (), (, false), 1)
#define TESMAR_CONTROL_REQUEST_FIELDS(Class)                                                                           \
    TESMAR_CONTROL_MESSAGE_CLASS_(Class, Request, (, true, 0), (, qint32 requestId), (, false, requestId), 0)
#define TESMAR_CONTROL_RESPONSE_FIELDS(Class)                                                                          \
    TESMAR_CONTROL_MESSAGE_CLASS_(Class, Response, (, true, 0), (, qint32 requestId), (, false, requestId), 0)

namespace zuredu_dovado_control_protocol {

// The control server reports a problem in words.
class ServerErrorEvent : public NetworkMessage
{
#define ServerErrorEvent_FIELDS(F) F(QString, explanation, {}, Value)
    TESMAR_CONTROL_EVENT_FIELDS(ServerErrorEvent)
};

// The server announces itself: its clock and its process id.
class PingRequest : public Request
{
#define PingRequest_FIELDS(F)                                                                                          \
    F(qint64, clientTimestampUtcMillis, {}, Value)                                                                     \
    F(qint64, processId, {}, Hidden)
    TESMAR_CONTROL_REQUEST_FIELDS(PingRequest)
};

class PingResponse : public Response
{
#define PingResponse_FIELDS(F) F(qint64, clientTimestampUtcMillis, {}, Value)
    TESMAR_CONTROL_RESPONSE_FIELDS(PingResponse)
};

// The control server asks for the process facts and the listening address.
class ServerInitialInfoRequest : public Request
{
#define ServerInitialInfoRequest_FIELDS(F)
    TESMAR_CONTROL_REQUEST_FIELDS(ServerInitialInfoRequest)
};

class ServerInitialInfoResponse : public Response
{
#define ServerInitialInfoResponse_FIELDS(F)                                                                            \
    F(qint64, processId, {}, Value)                                                                                    \
    F(QString, workingDirectory, {}, Value)                                                                            \
    F(QString, host, {}, Value)                                                                                        \
    F(quint16, port, {}, Value)
    TESMAR_CONTROL_RESPONSE_FIELDS(ServerInitialInfoResponse)
};

// The control server's administrator account: created, or updated when the command is newer than the account.
class CreateOrUpdateAdminAccountCommand : public NetworkMessage
{
#define CreateOrUpdateAdminAccountCommand_FIELDS(F)                                                                    \
    F(QString, userName, {}, Value)                                                                                    \
    /* Shows in the text by its length only. */                                                                        \
    F(QString, passwordHash, {}, Size)                                                                                 \
    F(qint64, lastModifiedUtcMillis, {}, Value)
    TESMAR_CONTROL_EVENT_FIELDS(CreateOrUpdateAdminAccountCommand)
};

} // namespace zuredu_dovado_control_protocol
