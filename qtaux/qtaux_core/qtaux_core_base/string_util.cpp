/*
 * Takes class names out of qualified method names, splits text into lines and replaces HTML tags
 * by spaces. Both name functions go through methodNameParts, which logs a name it cannot use and
 * returns an empty list, so an isEmpty check is all they need before they index the parts or drop
 * the last.
 */
#include "string_util.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

// The parts of a qualified name, or an empty list (after logging) when it is no qualified name.
QStringList methodNameParts(const QString &fullMethodName)
{
    if (fullMethodName.isEmpty()) {
        qCritical() << "fullMethodName is empty";
        return {};
    }
    // Empty parts are dropped before counting: "::Class::method" has two parts and passes, while
    // "Class::" has one and is refused.
    QStringList parts = fullMethodName.split(QStringLiteral("::"), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        qCritical() << "Wrong fullMethodName:" << fullMethodName;
        return {};
    }
    return parts;
}

QRegularExpression compiledExpression(const QString &pattern)
{
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

} // namespace

QString StringUtil::shortClassNameFromFullMethodName(const QString &fullMethodName)
{
    const QStringList parts = methodNameParts(fullMethodName);
    if (parts.isEmpty()) {
        return QString();
    }
    return parts.at(parts.size() - 2);
}

QString StringUtil::fullClassNameFromFullMethodName(const QString &fullMethodName)
{
    QStringList parts = methodNameParts(fullMethodName);
    if (parts.isEmpty()) {
        return QString();
    }
    parts.removeLast();
    return parts.join(QStringLiteral("::"));
}

QStringList StringUtil::splitLines(const QString &text)
{
    QString normalized = text;
    // The pairs must go first. If single "\r" characters were replaced before them, "a\r\nb" would
    // hold two line breaks and split into three lines instead of two.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalized.split(QLatin1Char('\n'));
}

QString StringUtil::stripHtmlTags(const QString &text)
{
    // Compiled once, on first use (function-local statics are initialised thread-safely), and kept.
    static const QRegularExpression tagExpression = compiledExpression(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spaceExpression = compiledExpression(QStringLiteral("\\s+"));

    QString result = text;
    // The space keeps words on either side of a tag from running together.
    result.replace(tagExpression, QStringLiteral(" "));
    result.replace(spaceExpression, QStringLiteral(" "));
    return result;
}
