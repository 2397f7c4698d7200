#pragma once

// Which attribute of a directory (LDAP) user entry fills which user property when users are synchronised from
// a directory server. An empty attribute name means the property is not taken from the directory.

#include "user_property_key.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class DirectoryFieldMapping
{
public:
    // The empty mapping: every mappable key with an empty attribute name.
    DirectoryFieldMapping();

    // The fourteen keys a directory attribute can fill, in the order operators see them.
    static const QList<UserPropertyKey> &mappableUserPropertyKeys();
    static const DirectoryFieldMapping &emptyMapping();
    static const DirectoryFieldMapping &defaultMapping();

    // The mapped attribute name, or an empty string for a key without an entry.
    QString attributeName(const UserPropertyKey &key) const;
    const QMap<UserPropertyKey, QString> &attributeNameByUserPropertyKey() const
    {
        return m_attributeNameByUserPropertyKey;
    }
    void setAttributeName(const UserPropertyKey &key, const QString &attributeName);

    QByteArray toByteArray() const;
    // Empty bytes give the empty mapping silently; bytes that cannot be read give it with one critical line.
    static DirectoryFieldMapping fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const DirectoryFieldMapping &, const DirectoryFieldMapping &) = default;

private:
    QMap<UserPropertyKey, QString> m_attributeNameByUserPropertyKey;
};
