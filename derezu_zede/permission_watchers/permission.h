#pragma once

// A decision of a permission watcher: granted or denied, with the reason of a denial. A grant carries no
// explanation. toString() is what a denied client reads as the error text of its request.

#include <QString>

class Permission
{
public:
    Permission(bool granted, const QString &explanation)
        : m_isGranted(granted)
        , m_explanation(explanation)
    {
    }

    static Permission granted() { return Permission(true, QString()); }
    static Permission denied(const QString &explanation = QString()) { return Permission(false, explanation); }

    bool isGranted() const { return m_isGranted; }
    const QString &explanation() const { return m_explanation; }

    // "Permission granted." or "Permission denied", then ": " and the explanation when there is one, closed by a
    // period unless the explanation already ends with one.
    QString toString() const;

    friend bool operator==(const Permission &, const Permission &) = default;

private:
    bool m_isGranted;
    QString m_explanation;
};
