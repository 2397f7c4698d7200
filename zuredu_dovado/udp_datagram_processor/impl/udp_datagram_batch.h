#pragma once

#include <QHostAddress>
#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <vector>

namespace udp_datagram_processor_impl {

// Datagrams on their way out of the UDP socket, sent by one system call per batch (sendmmsg): a voice frame goes
// to every listener, and one call per copy cost more than the copy itself. The datagrams of a batch lie side by
// side in one buffer and all leave from the same local address, the one the frame arrived at, as a client expects
// its answers from where it wrote to. A datagram the system refuses is counted, and the others of the batch still
// go out.
class UdpDatagramBatch
{
public:
    // Datagrams per system call.
    static constexpr int MaxDatagrams = 64;
    // Bytes of a batch: datagrams larger than the usual voice frame go out in smaller batches (one at least).
    static constexpr qsizetype MaxBytes = 256 * 1024;

    UdpDatagramBatch();
    UdpDatagramBatch(const UdpDatagramBatch &) = delete;
    UdpDatagramBatch &operator=(const UdpDatagramBatch &) = delete;

    // The socket the datagrams go out on and its address family (AF_INET or AF_INET6); -1 while there is none,
    // and then every datagram counts as failed. What is still queued is dropped.
    void setSocket(int descriptor, int family);
    // The local address the following datagrams leave from; null or an any-address lets the system choose. What
    // is queued goes out first, from the address before.
    void setSource(const QHostAddress &source);
    // Room for a datagram of up to capacity bytes, valid until the next call; it is queued only by add. A full
    // batch goes out first.
    char *reserve(qsizetype capacity);
    // Queues the datagram written into the room of the last reserve: length bytes to the address. An address the
    // socket's family cannot reach counts as failed at once.
    void add(qsizetype length, const QHostAddress &address, quint16 port);
    // Sends what is queued.
    void flush();

    qsizetype queuedCount() const { return m_count; }
    // Datagrams the system refused (or that had no socket or no reachable address) since the object was made, and
    // the error number of the last refusal.
    qint64 failedCount() const { return m_failedCount; }
    int lastErrorNumber() const { return m_lastErrorNumber; }

private:
    union SocketAddress
    {
        sockaddr_in v4;
        sockaddr_in6 v6;
    };

    bool fillAddress(const QHostAddress &address, quint16 port, SocketAddress *out, socklen_t *length) const;
    void fail(qsizetype count, int errorNumber);

    int m_descriptor = -1;
    int m_family = AF_UNSPEC;
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
    qsizetype m_reservedOffset = 0;
    qsizetype m_count = 0;
    std::array<mmsghdr, MaxDatagrams> m_messages{};
    std::array<iovec, MaxDatagrams> m_vectors{};
    std::array<SocketAddress, MaxDatagrams> m_addresses{};
    // The source address as one control message, shared by every datagram of the batch.
    alignas(cmsghdr) char m_control[CMSG_SPACE(sizeof(in6_pktinfo))] = {};
    socklen_t m_controlLength = 0;
    qint64 m_failedCount = 0;
    int m_lastErrorNumber = 0;
};

} // namespace udp_datagram_processor_impl
