#pragma once

// The datagrams the kernel dropped at UDP sockets bound to 127.0.0.1 on the given ports, summed from the drops
// column of /proc/net/udp; -1 when the table cannot be read. Header-only, so that the relay benchmark outside the
// load programs' library reads the table the same way.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>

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
