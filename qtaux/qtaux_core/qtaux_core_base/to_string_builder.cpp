/*
 * Collects names and values alternately in one flat list and joins them only in toString(). The
 * typed add methods turn their value into text and go through add(), so its suffix rule holds for
 * them too.
 */
#include "to_string_builder.h"

namespace {

const QString kToStringSuffix = QStringLiteral(".toString()");

} // namespace

ToStringBuilder::ToStringBuilder(const QString &className, const QString &baseText)
    : m_className(className)
{
    if (!baseText.isEmpty()) {
        // The nameless pair takes first place, so a null flag added later prints as an ordinary
        // field.
        m_pairs << QString() << unwrapFields(baseText);
    }
}

void ToStringBuilder::add(const QString &name, const QString &value)
{
    if (name.endsWith(kToStringSuffix, Qt::CaseSensitive)) {
        m_pairs << name.left(name.size() - kToStringSuffix.size());
    } else {
        m_pairs << name;
    }
    m_pairs << value;
}

void ToStringBuilder::addBool(const QString &name, bool value)
{
    add(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void ToStringBuilder::addHex(const QString &name, const QByteArray &bytes)
{
    add(name, QString::fromLatin1(bytes.toHex()));
}

void ToStringBuilder::addSize(const QString &name, const QSize &size)
{
    add(name, QStringLiteral("QSize[%1x%2]").arg(size.width()).arg(size.height()));
}

void ToStringBuilder::addText(const QString &name, const char *utf8Text)
{
    add(name, QString::fromUtf8(utf8Text));
}

QString ToStringBuilder::toString() const
{
    qsizetype first = 0;
    if (m_pairs.size() >= 2) {
        const QString &firstName = m_pairs.at(0);
        if (firstName == QLatin1String("m_isNull") || firstName == QLatin1String("isNull()")) {
            if (m_pairs.at(1) == QLatin1String("true")) {
                return m_className + QLatin1String("[Null]");
            }
            // Any value but true skips the flag's name and value, and printing starts at the next
            // pair.
            first = 2;
        }
    }

    QString fields;
    for (qsizetype i = first; i + 1 < m_pairs.size(); i += 2) {
        const QString &name = m_pairs.at(i);
        // Tests the text so far, not the index, so neither a skipped flag nor an empty base leaves
        // a leading comma.
        if (!fields.isEmpty()) {
            fields += QLatin1String(", ");
        }
        if (!name.isEmpty()) {
            fields += name;
            fields += QLatin1Char('=');
        }
        fields += m_pairs.at(i + 1);
    }
    return m_className + QLatin1Char('[') + fields + QLatin1Char(']');
}

QString ToStringBuilder::unwrapFields(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open > 0 && text.endsWith(QLatin1Char(']'))) {
        // For Base[a=1] the bracket is at 4 and the size is 9, so 3 characters from position 5 are
        // taken: a=1.
        return text.mid(open + 1, text.size() - open - 2);
    }
    return text;
}

void ToStringBuilder::addInt64List(const QString &name, const QList<qint64> &values)
{
    add(name, int64ListText(values));
}

QString ToStringBuilder::int64ListText(const QList<qint64> &values)
{
    QString text;
    // Two for the braces and a rough 8 per value; longer numbers simply make the text grow.
    text.reserve(2 + 8 * values.size());
    text += QLatin1Char('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(values.at(i));
    }
    text += QLatin1Char('}');
    return text;
}
