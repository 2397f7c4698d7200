#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// Builds the debug text of a value type: ClassName[name=value, name=value] or ClassName[Null].
// A builder lives for one toString call; it never fails.
class ToStringBuilder
{
public:
    explicit ToStringBuilder(const QString &className, const QString &baseText = QString());

    void add(const QString &name, const QString &value);
    void addBool(const QString &name, bool value);
    void addHex(const QString &name, const QByteArray &bytes);
    void addSize(const QString &name, const QSize &size);
    void addText(const QString &name, const char *utf8Text);
    // The values in decimal between curly braces, joined by commas without blanks: {1,2,3}; {} for none.
    void addInt64List(const QString &name, const QList<qint64> &values);
    // The text addInt64List prints.
    static QString int64ListText(const QList<qint64> &values);

    QString toString() const;

    // The text between the first "[" and the final "]" when the "[" is not at index 0 and the text
    // ends with "]"; otherwise the text itself. Lets a derived type print its base type's fields inline.
    static QString unwrapFields(const QString &text);

private:
    QString m_className;
    QStringList m_pairs; // name, value, name, value, ...; an empty name prints the value alone
};
