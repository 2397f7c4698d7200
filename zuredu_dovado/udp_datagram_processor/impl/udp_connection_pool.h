#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>

class UdpConnection;

namespace udp_datagram_processor_impl {

// The UDP thread's connections, one per user session, found by user, by session id and by session id hash.
// Owns them.
class UdpConnectionPool : public QObject
{
public:
    explicit UdpConnectionPool(QObject *parent);
    ~UdpConnectionPool() override;

    // A second connection for a session id already present is refused with a critical line.
    void createUdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    void deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId);

    UdpConnection *findByUserSessionIdHash(const QByteArray &userSessionIdHash) const;
    UdpConnection *findByUserSessionId(const QByteArray &userSessionId) const;
    QList<UdpConnection *> udpConnectionsByUserId(qint64 userId) const;

    // Calls function for each connection of the user, without building a list (the voice relay's path).
    template<typename Function>
    void forEachUdpConnectionOfUser(qint64 userId, Function function) const
    {
        auto [it, end] = m_udpConnectionsByUserId.equal_range(userId);
        for (; it != end; ++it)
            function(it.value());
    }

    qsizetype size() const { return m_udpConnectionByUserSessionId.size(); }

private:
    QMultiHash<qint64, UdpConnection *> m_udpConnectionsByUserId;
    QHash<QByteArray, UdpConnection *> m_udpConnectionByUserSessionId;
    QHash<QByteArray, UdpConnection *> m_udpConnectionByUserSessionIdHash;
};

} // namespace udp_datagram_processor_impl
