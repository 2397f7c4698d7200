/*
 * Prepares search parameters for a request and turns results and attribute values into text.
 */
#include "ldap_values.h"

#include <algorithm>

// A negative limit is stored as 0, which LDAP takes as no client limit: -5 becomes 0, 500 stays
// 500.
LdapSearchParameters::LdapSearchParameters(const QString &baseObject_, LdapSearchScope scope_,
                                           LdapDerefAliases derefAliases_, qint32 sizeLimit_, qint32 timeLimit_,
                                           bool typesOnly_, const QSharedPointer<LdapSearchFilter> &filter_,
                                           const QStringList &attributes_)
    : baseObject(baseObject_)
    , scope(scope_)
    , derefAliases(derefAliases_)
    , sizeLimit(std::max(sizeLimit_, 0))
    , timeLimit(std::max(timeLimit_, 0))
    , typesOnly(typesOnly_)
    , filter(filter_)
    , attributes(attributes_)
{
}

QString LdapResult::toString() const
{
    return QStringLiteral("m_code=") + m_code.toString() + QStringLiteral(", m_dn=") + m_dn
        + QStringLiteral(", m_diagnosticMessage=") + m_diagnosticMessage;
}

// Keeps order and count, but bytes that are not valid UTF-8 become replacement characters, so
// binary values cannot be recovered from the strings.
QStringList LdapValueUtil::toStringList(const QList<QByteArray> &values)
{
    QStringList strings;
    strings.reserve(values.size());
    for (const QByteArray &value : values)
        strings.append(QString::fromUtf8(value));
    return strings;
}
