#pragma once

// One telemetry sample of the running server.

#include <QByteArray>
#include <QString>

class TelemetrySnapshot
{
public:
    TelemetrySnapshot() = default;

    int tcpConnectionCount() const { return m_tcpConnectionCount; }
    void setTcpConnectionCount(int count) { m_tcpConnectionCount = count; }

    friend bool operator==(const TelemetrySnapshot &, const TelemetrySnapshot &) = default;

    // An ArgMap with the count as Int32 under key 0.
    QByteArray toByteArray() const;
    // Bytes that are no ArgMap log one critical line and give the count 0.
    static TelemetrySnapshot fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    int m_tcpConnectionCount = 0;
};
