#pragma once

#include <QString>
#include <QStringList>

class StringUtil
{
public:
    // "ns::Class::method" gives "Class"; logs and returns an empty string for a name of fewer than two parts.
    static QString shortClassNameFromFullMethodName(const QString &fullMethodName);
    // "ns::Class::method" gives "ns::Class"; same failure handling as above.
    static QString fullClassNameFromFullMethodName(const QString &fullMethodName);

    // Splits at "\r\n", "\r" and "\n"; empty lines are kept.
    static QStringList splitLines(const QString &text);

    // Every tag becomes one space, then every run of white space becomes one space; nothing is trimmed.
    static QString stripHtmlTags(const QString &text);
};
