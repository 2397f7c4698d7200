/*
 * Turns a telemetry sample into bytes and back through an ArgMap, and prints it for logs.
 */
#include "telemetry_snapshot.h"

#include "arg_map.h"
#include "to_string_builder.h"

#include <QDebug>

namespace {

// Writer and reader share this key; with another number, bytes written earlier would read as a
// count of 0.
constexpr qint16 kTcpConnectionCountKey = 0;

} // namespace

QByteArray TelemetrySnapshot::toByteArray() const
{
    ArgMap map;
    map.insertInt32(kTcpConnectionCountKey, m_tcpConnectionCount);
    return map.toByteArray();
}

TelemetrySnapshot TelemetrySnapshot::fromByteArray(const QByteArray &bytes)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map)) {
        qCritical() << "Wrong serializedTelemetrySnapshot format";
        return TelemetrySnapshot();
    }
    TelemetrySnapshot snapshot;
    // A map that parses but lacks the key also ends at 0, through the fallback argument.
    snapshot.m_tcpConnectionCount = map.int32Value(kTcpConnectionCountKey, 0);
    return snapshot;
}

QString TelemetrySnapshot::toString() const
{
    static const QString className = QStringLiteral("TelemetrySnapshot");
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_tcpConnectionCount"), QString::number(m_tcpConnectionCount));
    return builder.toString();
}
