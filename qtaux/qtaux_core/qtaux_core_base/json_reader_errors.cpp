/*
 * Appends problem texts in order of arrival, keeping duplicates, and joins them into one line.
 */
#include "json_reader_errors.h"

void JsonReaderErrors::add(const QString &text)
{
    m_texts.append(text);
}

QString JsonReaderErrors::toString() const
{
    return QStringLiteral("JsonReaderErrors[") + m_texts.join(QStringLiteral("; ")) + QLatin1Char(']');
}
