#pragma once

#include <QString>
#include <QtGlobal>

namespace zuredu_dovado_control_protocol {

// The 16-bit type number in front of every control message. Numbers outside the table read as Unknown.
class NetworkMessageType
{
public:
    enum Value : qint16 {
        Unknown = 0,
        ServerErrorEvent = 1,
        PingRequest = 10,
        PingResponse = 11,
        ServerInitialInfoRequest = 12,
        ServerInitialInfoResponse = 13,
        CreateOrUpdateAdminAccountCommand = 14,
    };

    constexpr NetworkMessageType() = default;
    constexpr NetworkMessageType(Value value) : m_value(value) {}

    static NetworkMessageType fromInt16Value(qint16 value);

    constexpr Value value() const { return m_value; }
    QString name() const;

    constexpr bool operator==(const NetworkMessageType &other) const = default;

private:
    Value m_value = Unknown;
};

} // namespace zuredu_dovado_control_protocol
