#pragma once

// The values that go into and come out of the directory client.

#include "ldap_result_code.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

enum class LdapSearchScope : qint32 { BaseObject = 0, SingleLevel = 1, WholeSubtree = 2 };
enum class LdapDerefAliases : qint32 {
    NeverDerefAliases = 0,
    DerefInSearching = 1,
    DerefFindingBaseObj = 2,
    DerefAlways = 3
};

// A search filter; type is the number of the filter's choice on the wire.
class LdapSearchFilter
{
public:
    explicit LdapSearchFilter(int type_)
        : type(type_)
    {
    }
    virtual ~LdapSearchFilter() = default;

    const int type;
};

// The attribute equals the value.
class LdapSearchEqualityMatchFilter : public LdapSearchFilter
{
public:
    LdapSearchEqualityMatchFilter(const QString &attributeDescription_, const QByteArray &assertionValue_)
        : LdapSearchFilter(3)
        , attributeDescription(attributeDescription_)
        , assertionValue(assertionValue_)
    {
    }

    QString attributeDescription;
    QByteArray assertionValue;
};

// The entry has the attribute.
class LdapSearchPresentFilter : public LdapSearchFilter
{
public:
    explicit LdapSearchPresentFilter(const QString &attributeDescription_)
        : LdapSearchFilter(7)
        , attributeDescription(attributeDescription_)
    {
    }

    QString attributeDescription;
};

class LdapSearchParameters
{
public:
    // Negative limits are stored as 0, which means no limit.
    LdapSearchParameters(const QString &baseObject, LdapSearchScope scope, LdapDerefAliases derefAliases,
                         qint32 sizeLimit, qint32 timeLimit, bool typesOnly,
                         const QSharedPointer<LdapSearchFilter> &filter, const QStringList &attributes);

    QString baseObject;
    LdapSearchScope scope;
    LdapDerefAliases derefAliases;
    qint32 sizeLimit;
    qint32 timeLimit;
    bool typesOnly;
    QSharedPointer<LdapSearchFilter> filter;
    QStringList attributes;
};

class LdapAttribute
{
public:
    LdapAttribute() = default; // the null attribute
    LdapAttribute(const QString &type_, const QList<QByteArray> &values_)
        : type(type_)
        , values(values_)
        , m_isNull(false)
    {
    }

    bool isNull() const { return m_isNull; }
    friend bool operator==(const LdapAttribute &, const LdapAttribute &) = default;

    QString type;
    QList<QByteArray> values;

private:
    bool m_isNull = true;
};

// One change of a modify request: 0 add, 1 delete, 2 replace.
class LdapModifyOption
{
public:
    LdapModifyOption(qint32 operation_, const LdapAttribute &attribute_)
        : operation(operation_)
        , attribute(attribute_)
    {
    }

    qint32 operation;
    LdapAttribute attribute;
};

class LdapSearchResultEntry
{
public:
    LdapSearchResultEntry() = default; // the null entry
    LdapSearchResultEntry(const QString &objectName_, const QList<LdapAttribute> &attributes_)
        : objectName(objectName_)
        , attributes(attributes_)
        , m_isNull(false)
    {
    }

    bool isNull() const { return m_isNull; }

    QString objectName;
    QList<LdapAttribute> attributes;

private:
    bool m_isNull = true;
};

// The outcome part of an answer. The null result (code Other) stands for an answer not received or not readable.
class LdapResult
{
public:
    LdapResult() = default;
    LdapResult(const LdapResultCode &code, const QString &dn, const QString &diagnosticMessage)
        : m_code(code)
        , m_dn(dn)
        , m_diagnosticMessage(diagnosticMessage)
        , m_isNull(false)
    {
    }

    bool isNull() const { return m_isNull; }
    const LdapResultCode &code() const { return m_code; }
    const QString &dn() const { return m_dn; }
    const QString &diagnosticMessage() const { return m_diagnosticMessage; }

    // "m_code=InvalidCredentials (49), m_dn=..., m_diagnosticMessage=..."
    QString toString() const;

private:
    LdapResultCode m_code = LdapResultCode::Other;
    QString m_dn;
    QString m_diagnosticMessage;
    bool m_isNull = true;
};

class LdapValueUtil
{
public:
    // Each value decoded from UTF-8, in order.
    static QStringList toStringList(const QList<QByteArray> &values);
};
