#include "text_message_set.h"

QString TextMessageSet::toString() const
{
    static const QString className = QStringLiteral("TextMessageSet");
    QString text = className + QLatin1Char('[');
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        text += m_list.at(i).toString();
    }
    text += QLatin1Char(']');
    return text;
}
