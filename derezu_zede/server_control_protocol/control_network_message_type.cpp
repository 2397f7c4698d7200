/*
 * Maps raw type numbers to the enum and the enum to its names. Numbers from the wire pass through
 * fromInt16Value(), which admits only listed ones, so the later switches can work with known
 * values.
 */
#include "control_network_message_type.h"

#include <QDebug>

namespace zuredu_dovado_control_protocol {

NetworkMessageType NetworkMessageType::fromInt16Value(qint16 value)
{
    // Unknown is listed too, so a received 0 is accepted without a log line, unlike 2 or 15.
    switch (value) {
    case Unknown:
    case ServerErrorEvent:
    case PingRequest:
    case PingResponse:
    case ServerInitialInfoRequest:
    case ServerInitialInfoResponse:
    case CreateOrUpdateAdminAccountCommand:
        return NetworkMessageType(static_cast<Value>(value));
    default:
        qCritical() << "Unexpected value:" << value;
        return NetworkMessageType();
    }
}

QString NetworkMessageType::name() const
{
    switch (m_value) {
    case Unknown:
        return QStringLiteral("Unknown");
    case ServerErrorEvent:
        return QStringLiteral("ServerErrorEvent");
    case PingRequest:
        return QStringLiteral("PingRequest");
    case PingResponse:
        return QStringLiteral("PingResponse");
    case ServerInitialInfoRequest:
        return QStringLiteral("ServerInitialInfoRequest");
    case ServerInitialInfoResponse:
        return QStringLiteral("ServerInitialInfoResponse");
    case CreateOrUpdateAdminAccountCommand:
        return QStringLiteral("CreateOrUpdateAdminAccountCommand");
    }
    // Reached only by a value cast into the enum elsewhere, since the constructor takes a Value
    // unchecked.
    qCritical() << "Unexpected m_value:" << static_cast<int>(m_value);
    return QString::number(static_cast<int>(m_value));
}

} // namespace zuredu_dovado_control_protocol
