#pragma once

#include "log_severity.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One message of Qt's message logging as the application logger sees it.
class LogEvent
{
public:
    // The null event.
    LogEvent() = default;

    // Builds the event of a Qt message: severity from the message type, the context's category, file,
    // function and line, the message after unescaping (below) and the current time.
    static LogEvent fromMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Qt's debug stream escapes the characters of the strings it quotes. Tabs and double quotes are turned
    // back into themselves; escaped line breaks stay escaped, so that text from outside the process cannot
    // begin a line of its own that looks like one of ours.
    static QString unescapeMessage(const QString &message);

    // The function name without parameters, namespaces and a "void" return type: the last two parts of the
    // qualified name ("ApplicationLoggerImpl::setConfig").
    static QString shortFunctionNameOf(const QString &function);

    // "hh:mm:ss:zzz SEVERITY function:line - message" with the time in local time; "[pre]" and "[/pre]" removed.
    QString formatLine() const;

    // Computed once and kept.
    const QString &shortFunctionName() const;
    // formatLine () in UTF-8, computed once and kept.
    const QByteArray &formattedLine() const;

    bool isNull() const { return m_isNull; }

    bool m_isNull = true;
    LogSeverity m_severity = LogSeverity::Debug;
    QString m_category;
    QString m_file;
    QString m_function;
    qint32 m_line = 0;
    QString m_message;
    qint64 m_timestampInMillis = 0;

private:
    mutable bool m_shortFunctionNameDone = false;
    mutable QString m_shortFunctionName;
    mutable QByteArray m_formattedLine;
};

Q_DECLARE_METATYPE(LogEvent)
