#pragma once

#include <QString>

// A four-part version number, printed as major.minor.patch.build. The default value is the null version 0.0.0.0.
class Version
{
public:
    Version() = default;
    Version(int majorVersion, int minorVersion, int patchVersion, int buildVersion);

    // One to four decimal numbers separated by dots, missing ones taken as 0; the null version (with a critical
    // log line) for anything else.
    static Version fromString(const QString &text);

    bool isNull() const { return m_isNull; }
    // Not major()/minor(): glibc's <sys/sysmacros.h> defines macros of those names.
    int majorVersion() const { return m_major; }
    int minorVersion() const { return m_minor; }
    int patchVersion() const { return m_patch; }
    int buildVersion() const { return m_build; }

    QString toString() const;      // major.minor.patch.build
    QString toShortString() const; // major.minor.patch

private:
    bool m_isNull = true;
    int m_major = 0;
    int m_minor = 0;
    int m_patch = 0;
    int m_build = 0;
};
