/*
 * Turns a Qt message into an event and renders the event as one log line. fromMessage copies the
 * texts of the message context, so the event does not depend on the caller's memory. The short
 * function name and the finished line are computed at the first request and kept in mutable
 * members without a lock; handleMessage has asked for both before it emits the event, so receivers
 * find them filled.
 */
#include "log_event.h"

#include <QDateTime>

#include <ctime>

namespace {

// Qt leaves the file, function and category pointers null when a message has no context, as
// release builds do by default for file and function.
QString fromUtf8OrEmpty(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Local time of day as "hh:mm:ss:zzz"; localtime_r keeps the zone data loaded, so this stays cheap per line.
void appendLocalTimeOfDay(QString &out, qint64 millisSinceEpoch)
{
    std::time_t s = static_cast<std::time_t>(millisSinceEpoch / 1000);
    int millis = static_cast<int>(millisSinceEpoch % 1000);
    std::tm local {};
    // Division rounds towards zero, so times before 1970 need a step back: -1 ms gives second 0
    // and -1 ms, which becomes second -1 and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --s;
    }
    localtime_r(&s, &local);
    // Exactly 12 characters are filled and no terminator is set, which is why the length is given
    // at the end.
    char text[16];
    text[0] = char('0' + local.tm_hour / 10);
    text[1] = char('0' + local.tm_hour % 10);
    text[2] = ':';
    text[3] = char('0' + local.tm_min / 10);
    text[4] = char('0' + local.tm_min % 10);
    text[5] = ':';
    text[6] = char('0' + local.tm_sec / 10 % 10);
    text[7] = char('0' + local.tm_sec % 10);
    text[8] = ':';
    text[9] = char('0' + millis / 100);
    text[10] = char('0' + millis / 10 % 10);
    text[11] = char('0' + millis % 10);
    out += QLatin1String(text, 12);
}

} // namespace

LogEvent LogEvent::fromMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogEvent event;
    event.m_isNull = false;
    event.m_severity = LogSeverity::fromMessageType(type);
    event.m_category = fromUtf8OrEmpty(context.category);
    event.m_file = fromUtf8OrEmpty(context.file);
    event.m_function = fromUtf8OrEmpty(context.function);
    event.m_line = context.line;
    event.m_message = unescapeMessage(message);
    event.m_timestampInMillis = QDateTime::currentMSecsSinceEpoch();
    return event;
}

QString LogEvent::unescapeMessage(const QString &message)
{
    // Most messages have no backslash and are returned without a search for each escape.
    if (!message.contains(QLatin1Char('\\')))
        return message;
    QString text = message;
    text.replace(QLatin1String("\\t"), QLatin1String("\t"));
    text.replace(QLatin1String("\\\""), QLatin1String("\""));
    return text;
}

QString LogEvent::shortFunctionNameOf(const QString &function)
{
    QString name = function;
    const qsizetype parenthesis = name.lastIndexOf(QLatin1Char('('));
    if (parenthesis >= 0)
        name.truncate(parenthesis);
    const qsizetype thiscall = name.indexOf(QLatin1String(" __thiscall "));
    // Takes 11 of the 12 characters matched and so leaves one space: "void __thiscall A::b"
    // becomes "void A::b", which the "void " test below can then shorten.
    if (thiscall >= 0)
        name.remove(thiscall, 11);
    // GCC names static and virtual members with their keyword in front, where MSVC has none.
    for (const QLatin1String keyword : {QLatin1String("static "), QLatin1String("virtual ")}) {
        // Has to come before the "void " test, since the keyword stands in front of the return
        // type: "static void A::b" becomes "void A::b" and then "A::b".
        if (name.startsWith(keyword))
            name.remove(0, keyword.size());
    }
    if (name.startsWith(QLatin1String("void ")))
        name.remove(0, 5);
    // "app::A::b" is cut to "A::b"; a name without "::" is returned whole.
    const QStringList parts = name.split(QLatin1String("::"), Qt::SkipEmptyParts);
    if (parts.size() >= 2)
        return parts.at(parts.size() - 2) + QLatin1String("::") + parts.last();
    if (parts.size() == 1)
        return parts.first();
    return QString();
}

QString LogEvent::formatLine() const
{
    const QString &function = shortFunctionName();
    QString line;
    // The 40 covers the fixed parts: 12 for the time, up to 8 for the severity, up to 11 for the
    // line number and 6 for separators make 37.
    line.reserve(40 + function.size() + m_message.size());
    appendLocalTimeOfDay(line, m_timestampInMillis);
    line += QLatin1Char(' ');
    line += QLatin1String(m_severity.upperCaseName());
    line += QLatin1Char(' ');
    line += function;
    line += QLatin1Char(':');
    line += QString::number(m_line);
    line += QLatin1String(" - ");
    line += m_message;
    // "pre]" ends both tags, so one search spares the two removals in lines without them.
    if (line.contains(QLatin1String("pre]"))) {
        line.remove(QLatin1String("[pre]"));
        line.remove(QLatin1String("[/pre]"));
    }
    return line;
}

const QString &LogEvent::shortFunctionName() const
{
    // Needs a flag of its own because an empty name is a valid result. The formatted line is never
    // empty, so there a null test is enough.
    if (!m_shortFunctionNameDone) {
        m_shortFunctionName = shortFunctionNameOf(m_function);
        m_shortFunctionNameDone = true;
    }
    return m_shortFunctionName;
}

const QByteArray &LogEvent::formattedLine() const
{
    if (m_formattedLine.isNull())
        m_formattedLine = formatLine().toUtf8();
    return m_formattedLine;
}
