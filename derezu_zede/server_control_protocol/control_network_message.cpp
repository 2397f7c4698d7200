/*
 * Converts control messages to and from frame payloads. Encoding writes the type number and then
 * the arguments from the virtual toArgs(). Decoding reads the type first, then parses the
 * remaining bytes as an ArgList, and finally lets the class for that type pick its fields. Each
 * stage returns null on failure without trying the next.
 */
#include "control_network_message.h"

#include "control_messages.h"

#include <QDebug>
#include <QtEndian>

#include <memory>

namespace zuredu_dovado_control_protocol {

namespace {

// Must equal the size of the qint16 that is written and read at the front.
constexpr qsizetype kTypeSize = 2;

// Moves a successfully read message to the heap; className serves the log line only.
template <typename Message>
NetworkMessage *decoded(const ArgList &args, const char *className)
{
    Message message = Message::fromArgs(args);
    if (message.isNull()) {
        qCritical().noquote() << "Cannot create" << className << "from QByteArray";
        return nullptr;
    }
    return new Message(std::move(message));
}

} // namespace

QByteArray NetworkMessage::toByteArray() const
{
    const QByteArray args = toArgs().toByteArray();
    // The bytes may start uninitialized because the next line overwrites both: type 10 becomes 0A
    // 00.
    QByteArray bytes(kTypeSize, Qt::Uninitialized);
    qToLittleEndian<qint16>(m_type.value(), bytes.data());
    bytes.append(args);
    return bytes;
}

NetworkMessageType NetworkMessage::type(const QByteArray &serializedNetworkMessage)
{
    // The read below takes two bytes, so a shorter array would be read past its end.
    if (serializedNetworkMessage.size() < kTypeSize) {
        qCritical() << "serializedNetworkMessage.length() too small: " << serializedNetworkMessage.size()
                    << ". Must be at least" << kTypeSize << ".";
        return NetworkMessageType();
    }
    return NetworkMessageType::fromInt16Value(qFromLittleEndian<qint16>(serializedNetworkMessage.constData()));
}

NetworkMessage *NetworkMessage::createFromByteArray(const QByteArray &serializedNetworkMessage)
{
    const NetworkMessageType messageType = type(serializedNetworkMessage);
    // Short input, unlisted numbers and a real 0 all arrive here as Unknown; type() has already
    // logged the first two in detail.
    if (messageType == NetworkMessageType::Unknown) {
        qCritical() << "Unexpected NetworkMessage::NetworkMessageType:" << 0;
        return nullptr;
    }
    ArgList args;
    if (!ArgList::fromByteArray(serializedNetworkMessage.mid(kTypeSize), &args)) {
        qCritical() << "Cannot create args";
        return nullptr;
    }
    // Without a default label, compilers can warn when a new enumerator has no case.
    switch (messageType.value()) {
    case NetworkMessageType::ServerErrorEvent:
        return decoded<ServerErrorEvent>(args, "ServerErrorEvent");
    case NetworkMessageType::PingRequest:
        return decoded<PingRequest>(args, "PingRequest");
    case NetworkMessageType::PingResponse:
        return decoded<PingResponse>(args, "PingResponse");
    case NetworkMessageType::ServerInitialInfoRequest:
        return decoded<ServerInitialInfoRequest>(args, "ServerInitialInfoRequest");
    case NetworkMessageType::ServerInitialInfoResponse:
        return decoded<ServerInitialInfoResponse>(args, "ServerInitialInfoResponse");
    case NetworkMessageType::CreateOrUpdateAdminAccountCommand:
        return decoded<CreateOrUpdateAdminAccountCommand>(args, "CreateOrUpdateAdminAccountCommand");
    case NetworkMessageType::Unknown:
        break;
    }
    return nullptr;
}

qint32 Request::nextRequestId()
{
    static qint32 next = 1;
    return next++;
}

} // namespace zuredu_dovado_control_protocol
