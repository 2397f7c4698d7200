#pragma once

// What other clients may see of a user session: a hash of its id (never the id), its start, address and client.

#include "client_type.h"

#include <QByteArray>
#include <QString>

class UserSessionInfo
{
public:
    // The null info: empty hash, 0, 0, client type Unknown.
    UserSessionInfo() = default;
    UserSessionInfo(const QByteArray &userSessionIdHash, qint64 userSessionCreatedUtcInMillis,
                    quint32 clientIpV4Address, const ClientType &clientType);

    bool isNull() const { return m_isNull; }
    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }
    qint64 userSessionCreatedUtcInMillis() const { return m_userSessionCreatedUtcInMillis; }
    // Most significant byte first in the dotted form.
    quint32 clientIpV4Address() const { return m_clientIpV4Address; }
    const ClientType &clientType() const { return m_clientType; }

    friend bool operator==(const UserSessionInfo &, const UserSessionInfo &) = default;

    QString toString() const;

private:
    bool m_isNull = true;
    QByteArray m_userSessionIdHash;
    qint64 m_userSessionCreatedUtcInMillis = 0;
    quint32 m_clientIpV4Address = 0;
    ClientType m_clientType = ClientType(ClientType::Unknown);
};
