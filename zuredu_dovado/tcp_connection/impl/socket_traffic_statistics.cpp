#include "socket_traffic_statistics.h"

#include "text_formatters.h"

#include <QDateTime>

#include <limits>

namespace tcp_connection_impl {

SocketTrafficStatistics::SocketTrafficStatistics(const QHostAddress &peerAddress)
    : m_peerAddress(peerAddress)
    , m_startedUtcMillis(QDateTime::currentMSecsSinceEpoch())
{
}

void SocketTrafficStatistics::stop()
{
    m_stoppedUtcMillis = QDateTime::currentMSecsSinceEpoch();
}

QString SocketTrafficStatistics::toString() const
{
    // The formatter takes signed sizes; no socket comes near the limit, but the text must not turn negative.
    const auto size = [](quint64 count) {
        return DataSizeFormatter::format(
            static_cast<qint64>(qMin<quint64>(count, static_cast<quint64>(std::numeric_limits<qint64>::max()))));
    };
    return QStringLiteral("Peer: ") + m_peerAddress.toString() + QStringLiteral(", Uptime: ")
        + DurationFormatter::format(m_stoppedUtcMillis - m_startedUtcMillis) + QStringLiteral(", Sent: ")
        + size(m_sentBytes) + QStringLiteral(", Received: ") + size(m_receivedBytes);
}

} // namespace tcp_connection_impl
