#pragma once

#include <QString>
#include <QtGlobal>

// A host name or address with a 16-bit port. The default value is null; a failed parse gives the null value.
class HostPort
{
public:
    HostPort() = default;
    // Holds host and port as given: nothing is checked or trimmed.
    HostPort(const QString &host, quint16 port);

    // "host:port", split at the last colon, so "::1:8080" is host "::1" and port 8080. Logs nothing: the
    // callers report a bad value in their own terms.
    static HostPort fromString(const QString &text);

    bool isNull() const { return m_isNull; }
    // Not null, a host that is not blank and a port other than 0.
    bool isValid() const;

    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }

    QString toAddressString() const; // host:port, whatever the null flag says
    QString toString() const;

private:
    bool m_isNull = true;
    QString m_host;
    quint16 m_port = 0;
};
