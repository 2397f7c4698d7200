#pragma once

// The base of every client/server message: its type and null flag, the codec between message objects and
// payload bytes, and the copy of any message onto the heap.

#include "arg_list.h"
#include "network_message_type.h"

#include <QByteArray>
#include <QString>

namespace client_server_protocol {

class NetworkMessage
{
public:
    virtual ~NetworkMessage();

    virtual bool isRequest() const;
    virtual bool isResponse() const;
    // The message's arguments; the codec serializes them after the type.
    virtual ArgList toArgs() const = 0;
    virtual QString toString() const = 0;

    NetworkMessageType type() const { return m_type; }
    bool isNull() const { return m_isNull; }

    // The payload of one frame or datagram: [compression mark,] type, argument bytes. The arguments are
    // compressed when allowCompression is set, the type is compressible and they exceed 256 bytes.
    QByteArray toByteArray(bool allowCompression) const;

    // The message of the class the payload's type names, or null (with one critical line) when the payload
    // cannot be decoded. The caller owns the result.
    static NetworkMessage *createFromByteArray(const QByteArray &payload);
    // The same with compressed arguments inflated only up to maxInflatedArgsSize bytes (at most the frame limit):
    // a peer that has not logged in gets no more memory and time for its messages than their small size needs.
    static NetworkMessage *createFromByteArray(const QByteArray &payload, qsizetype maxInflatedArgsSize);

    // A heap copy of this message as its own class, or null (with one critical line) for a type without a
    // message class. The caller owns the result.
    NetworkMessage *clone() const;

    // Argument bytes longer than this are compressed when compression is allowed.
    static constexpr qsizetype CompressionThreshold = 256;

protected:
    NetworkMessage(NetworkMessageType type, bool isNull);
    NetworkMessage(const NetworkMessage &) = default;
    NetworkMessage(NetworkMessage &&) = default;
    NetworkMessage &operator=(const NetworkMessage &) = default;
    NetworkMessage &operator=(NetworkMessage &&) = default;

private:
    NetworkMessageType m_type;
    bool m_isNull;
};

} // namespace client_server_protocol
