/*
 * Builds the description of a session and renders it as text, with the hash in hexadecimal and the
 * address in dotted form.
 */
#include "user_session_info.h"

#include "to_string_builder.h"

// Clears the null flag whatever the arguments are, so an info built from empty and zero values
// still differs from a default one.
UserSessionInfo::UserSessionInfo(const QByteArray &userSessionIdHash, qint64 userSessionCreatedUtcInMillis,
                                 quint32 clientIpV4Address, const ClientType &clientType)
    : m_isNull(false)
    , m_userSessionIdHash(userSessionIdHash)
    , m_userSessionCreatedUtcInMillis(userSessionCreatedUtcInMillis)
    , m_clientIpV4Address(clientIpV4Address)
    , m_clientType(clientType)
{
}

QString UserSessionInfo::toString() const
{
    static const QString className = QStringLiteral("UserSessionInfo");
    const quint32 ip = m_clientIpV4Address;
    // Takes the bytes from the highest to the lowest: 0x01020304 gives 1, 2, 3 and 4. The first
    // shift needs no mask because the value is unsigned and 32 bits wide.
    const QString dotted =
        QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addHex(QStringLiteral("m_userSessionIdHash"), m_userSessionIdHash);
    builder.add(QStringLiteral("m_userSessionCreatedUtcInMillis"), QString::number(m_userSessionCreatedUtcInMillis));
    builder.add(QStringLiteral("m_clientIpV4Address"), dotted);
    builder.add(QStringLiteral("m_clientType"), QString::number(m_clientType.toInt()));
    return builder.toString();
}
