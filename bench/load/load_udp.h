#pragma once

// The UDP side of the voice load programs: reading listeners' sockets in batches and the kernel's drops at them.
// Header-only, so that the relay benchmark outside the load programs' library reads them the same way.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>

#include <sys/socket.h>
#include <vector>

// Reads datagrams off non-blocking sockets, a batch of them per call to recvmmsg, into buffers it keeps.
class DatagramBatchReader
{
public:
    static constexpr int kBatch = 64;

    // Reads the socket until it is empty, calling onBatch(count) after every batch that brought datagrams.
    template <typename OnBatch>
    void drain(int fd, OnBatch onBatch)
    {
        for (;;) {
            for (int i = 0; i < kBatch; ++i) {
                m_vectors[i] = iovec{m_buffers.data() + size_t(i) * 2048, 2048};
                m_messages[i] = mmsghdr{};
                m_messages[i].msg_hdr.msg_iov = &m_vectors[i];
                m_messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int count = ::recvmmsg(fd, m_messages, kBatch, MSG_DONTWAIT, nullptr);
            if (count <= 0)
                break;
            onBatch(count);
            if (count < kBatch)
                break;
        }
    }

private:
    std::vector<char> m_buffers = std::vector<char>(size_t(kBatch) * 2048);
    mmsghdr m_messages[kBatch];
    iovec m_vectors[kBatch];
};

// The datagrams the kernel dropped at UDP sockets bound to 127.0.0.1 on the given ports, summed from the drops
// column of /proc/net/udp; -1 when the table cannot be read.
inline qint64 loopbackUdpDrops(const QSet<quint16> &ports)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    qint64 drops = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 13 || !fields.at(1).startsWith("0100007F:"))
            continue;
        bool ok = false;
        const quint16 port = quint16(fields.at(1).mid(9).toUInt(&ok, 16));
        if (ok && ports.contains(port))
            drops += fields.at(12).toLongLong();
    }
    return drops;
}
