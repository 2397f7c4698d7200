/*
 * Parses, checks and prints a host with its port. Parsing accepts port 0, which isValid then
 * refuses, so a parsed value that is not null may still be unusable.
 */
#include "host_port.h"

#include "to_string_builder.h"

HostPort::HostPort(const QString &host, quint16 port)
    : m_isNull(false)
    , m_host(host)
    , m_port(port)
{
}

HostPort HostPort::fromString(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return HostPort();
    const QString host = text.left(colon).trimmed();
    if (host.isEmpty())
        return HostPort();
    // "host: 80 " gives port 80, while "host:" leaves an empty text that fails the conversion and
    // gives the null value.
    const QString portText = text.mid(colon + 1).trimmed();
    // The unsigned conversion takes an optional plus sign and refuses a minus sign and anything above 65535.
    bool ok = false;
    const quint16 port = portText.toUShort(&ok, 10);
    if (!ok)
        return HostPort();
    return HostPort(host, port);
}

bool HostPort::isValid() const
{
    // The host is trimmed again because the constructor stores it as given, blanks included.
    return !m_isNull && !m_host.trimmed().isEmpty() && m_port != 0;
}

QString HostPort::toAddressString() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

QString HostPort::toString() const
{
    ToStringBuilder builder(QStringLiteral("HostPort"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_host"), m_host);
    builder.add(QStringLiteral("m_port"), QString::number(m_port));
    return builder.toString();
}
