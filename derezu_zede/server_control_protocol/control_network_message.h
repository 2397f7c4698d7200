#pragma once

#include "control_network_message_type.h"

#include "arg_list.h"

#include <QByteArray>
#include <QString>

namespace zuredu_dovado_control_protocol {

// A control message: a 16-bit little-endian type followed by the serialized argument list, the whole payload of
// one frame. Every message can be built, encoded, decoded and printed in both directions.
class NetworkMessage
{
public:
    virtual ~NetworkMessage() = default;

    virtual ArgList toArgs() const = 0;
    virtual QString toString() const = 0;

    NetworkMessageType type() const { return m_type; }
    bool isNull() const { return m_isNull; }

    QByteArray toByteArray() const;

    // The decoded message as a new object the caller owns, or null (with one critical line) on any failure.
    static NetworkMessage *createFromByteArray(const QByteArray &serializedNetworkMessage);
    // The type of encoded bytes without decoding the rest; Unknown for short bytes or numbers outside the table.
    static NetworkMessageType type(const QByteArray &serializedNetworkMessage);

protected:
    NetworkMessage(NetworkMessageType type, bool isNull) : m_type(type), m_isNull(isNull) {}
    NetworkMessage(const NetworkMessage &) = default;
    NetworkMessage &operator=(const NetworkMessage &) = default;

private:
    NetworkMessageType m_type;
    bool m_isNull;
};

class Request : public NetworkMessage
{
public:
    qint32 requestId() const { return m_requestId; }

    // Ids of requests this process sends: 1, 2, 3 and so on. Used on the main thread only.
    static qint32 nextRequestId();

protected:
    Request(NetworkMessageType type, bool isNull, qint32 requestId)
        : NetworkMessage(type, isNull), m_requestId(requestId)
    {
    }

    qint32 m_requestId;
};

class Response : public NetworkMessage
{
public:
    qint32 requestId() const { return m_requestId; }

protected:
    Response(NetworkMessageType type, bool isNull, qint32 requestId)
        : NetworkMessage(type, isNull), m_requestId(requestId)
    {
    }

    qint32 m_requestId;
};

} // namespace zuredu_dovado_control_protocol
