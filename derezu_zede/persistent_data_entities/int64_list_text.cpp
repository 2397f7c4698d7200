/*
 * Renders a list of 64-bit integers as compact text in list order, duplicates included, for debug
 * output.
 */
#include "int64_list_text.h"

QString int64ListText(const QList<qint64> &values)
{
    QString text;
    // Room for two braces and 8 characters per value; longer numbers just make the string grow.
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

void addInt64List(ToStringBuilder &builder, const QString &name, const QList<qint64> &values)
{
    builder.add(name, int64ListText(values));
}
