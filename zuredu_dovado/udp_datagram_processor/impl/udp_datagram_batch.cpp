#include "udp_datagram_batch.h"

#include <QNetworkInterface>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

namespace udp_datagram_processor_impl {

namespace {

// The interface index of an IPv6 address's scope, which link-local addresses need; 0 for none.
unsigned int scopeIndex(const QHostAddress &address)
{
    const QString scope = address.scopeId();
    if (scope.isEmpty())
        return 0;
    bool isNumber = false;
    const unsigned int index = scope.toUInt(&isNumber);
    return isNumber ? index : static_cast<unsigned int>(QNetworkInterface::interfaceIndexFromName(scope));
}

// The 16 bytes of an address as an IPv6 socket names it: IPv4 addresses in their mapped form.
in6_addr ipv6Bytes(const QHostAddress &address)
{
    in6_addr bytes{};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        bytes.s6_addr[10] = 0xff;
        bytes.s6_addr[11] = 0xff;
        const quint32 v4 = htonl(address.toIPv4Address());
        memcpy(&bytes.s6_addr[12], &v4, sizeof v4);
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        memcpy(bytes.s6_addr, v6.c, sizeof bytes.s6_addr);
    }
    return bytes;
}

} // namespace

UdpDatagramBatch::UdpDatagramBatch()
    : m_buffer(static_cast<size_t>(MaxBytes))
{
}

void UdpDatagramBatch::setSocket(int descriptor, int family)
{
    m_count = 0;
    m_used = 0;
    m_descriptor = descriptor;
    m_family = family;
}

void UdpDatagramBatch::setSource(const QHostAddress &source)
{
    flush();
    m_controlLength = 0;
    if (source.isNull() || source == QHostAddress::AnyIPv4 || source == QHostAddress::AnyIPv6
        || source == QHostAddress::Any)
        return;
    bool isIpv4 = false;
    const quint32 v4 = source.toIPv4Address(&isIpv4);
    memset(m_control, 0, sizeof m_control);
    auto *header = reinterpret_cast<cmsghdr *>(m_control);
    if (m_family == AF_INET && isIpv4) {
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst.s_addr = htonl(v4);
        memcpy(CMSG_DATA(header), &info, sizeof info);
        m_controlLength = CMSG_SPACE(sizeof(in_pktinfo));
    } else if (m_family == AF_INET6) {
        // For an IPv4 client of a socket of both families the system takes the mapped form here as well.
        header->cmsg_level = IPPROTO_IPV6;
        header->cmsg_type = IPV6_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
        in6_pktinfo info{};
        info.ipi6_addr = ipv6Bytes(source);
        info.ipi6_ifindex = isIpv4 ? 0 : scopeIndex(source);
        memcpy(CMSG_DATA(header), &info, sizeof info);
        m_controlLength = CMSG_SPACE(sizeof(in6_pktinfo));
    }
}

char *UdpDatagramBatch::reserve(qsizetype capacity)
{
    if (m_count == MaxDatagrams || m_used + capacity > qsizetype(m_buffer.size()))
        flush();
    // Only an empty batch grows: the queued datagrams point into the buffer.
    if (capacity > qsizetype(m_buffer.size()))
        m_buffer.resize(static_cast<size_t>(capacity));
    m_reservedOffset = m_used;
    return m_buffer.data() + m_used;
}

void UdpDatagramBatch::add(qsizetype length, const QHostAddress &address, quint16 port)
{
    const qsizetype index = m_count;
    socklen_t addressLength = 0;
    if (!fillAddress(address, port, &m_addresses[size_t(index)], &addressLength)) {
        fail(1, EAFNOSUPPORT);
        return;
    }
    m_vectors[size_t(index)] = iovec{m_buffer.data() + m_reservedOffset, static_cast<size_t>(length)};
    msghdr &header = m_messages[size_t(index)].msg_hdr;
    header = msghdr{};
    header.msg_name = &m_addresses[size_t(index)];
    header.msg_namelen = addressLength;
    header.msg_iov = &m_vectors[size_t(index)];
    header.msg_iovlen = 1;
    header.msg_control = m_controlLength > 0 ? m_control : nullptr;
    header.msg_controllen = m_controlLength;
    m_used = m_reservedOffset + length;
    ++m_count;
}

void UdpDatagramBatch::flush()
{
    if (m_count == 0)
        return;
    if (m_descriptor < 0) {
        fail(m_count, EBADF);
    } else {
        qsizetype next = 0;
        while (next < m_count) {
            const int sent = ::sendmmsg(m_descriptor, &m_messages[size_t(next)], unsigned(m_count - next), 0);
            if (sent > 0) {
                next += sent;
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            // The datagram at next was refused. The system reports the error of a datagram after the first only
            // by stopping before it, so each refused one comes here as the first of a call: it is counted, and
            // the rest still go.
            fail(1, sent < 0 ? errno : EIO);
            ++next;
        }
    }
    m_count = 0;
    m_used = 0;
}

bool UdpDatagramBatch::fillAddress(const QHostAddress &address, quint16 port, SocketAddress *out,
                                   socklen_t *length) const
{
    *out = SocketAddress{};
    if (m_family == AF_INET) {
        bool isIpv4 = false;
        const quint32 v4 = address.toIPv4Address(&isIpv4);
        if (!isIpv4)
            return false;
        out->v4.sin_family = AF_INET;
        out->v4.sin_port = htons(port);
        out->v4.sin_addr.s_addr = htonl(v4);
        *length = sizeof out->v4;
        return true;
    }
    if (m_family == AF_INET6
        && (address.protocol() == QAbstractSocket::IPv4Protocol
            || address.protocol() == QAbstractSocket::IPv6Protocol)) {
        out->v6.sin6_family = AF_INET6;
        out->v6.sin6_port = htons(port);
        out->v6.sin6_addr = ipv6Bytes(address);
        out->v6.sin6_scope_id = scopeIndex(address);
        *length = sizeof out->v6;
        return true;
    }
    return false;
}

void UdpDatagramBatch::fail(qsizetype count, int errorNumber)
{
    m_failedCount += count;
    m_lastErrorNumber = errorNumber;
}

} // namespace udp_datagram_processor_impl
