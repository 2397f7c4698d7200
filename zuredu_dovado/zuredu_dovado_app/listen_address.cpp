/*
 * Turns the host part of the listen option into the text of an IP address and keeps the port as
 * given. Three stages run in order, and the first that settles the host returns: a parse as an
 * address, a check for a mistyped address, then a blocking name lookup. Each failure writes
 * *errorText without a null check, so the caller must pass a real string.
 */
#include "listen_address.h"

#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>

#include <algorithm>

namespace {

bool looksLikeAnAddress(const QString &host)
{
    if (host.contains(QLatin1Char(':')))
        return true;
    for (const QChar c : host) {
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

HostPort ListenAddress::resolve(const HostPort &hostPort, QString *errorText)
{
    QString host = hostPort.host();
    // "[::1]:7777" is the usual spelling of an IPv6 address with a port.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);

    // The parse has to come before looksLikeAnAddress, which is also true for good addresses such
    // as "::1" and would refuse them.
    const QHostAddress address(host);
    if (!address.isNull())
        return HostPort(address.toString(), hostPort.port());
    if (looksLikeAnAddress(host)) {
        *errorText =
            QStringLiteral("Invalid '--listen' option: \"%1\" is not a valid IP address.").arg(hostPort.host());
        return HostPort();
    }

    const QHostInfo info = QHostInfo::fromName(host);
    QList<QHostAddress> addresses = info.addresses();
    if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
        *errorText =
            QStringLiteral("Invalid '--listen' option: the host name \"%1\" cannot be resolved (%2). Give "
                           "an IP address of this machine, such as 127.0.0.1 or 0.0.0.0 for every "
                           "interface.")
                .arg(host, info.error() != QHostInfo::NoError ? info.errorString() : QStringLiteral("no address"));
        return HostPort();
    }
    // IPv4 first: the clients of a name such as localhost most often reach it over IPv4.
    std::stable_partition(addresses.begin(), addresses.end(), [](const QHostAddress &candidate) {
        return candidate.protocol() == QAbstractSocket::IPv4Protocol;
    });
    const QHostAddress chosen = addresses.first();
    qInfo().noquote() << QStringLiteral("The listen host \"%1\" resolves to %2; the server listens on that address "
                                        "only.")
                             .arg(host, chosen.toString());
    return HostPort(chosen.toString(), hostPort.port());
}
