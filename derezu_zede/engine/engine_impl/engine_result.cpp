/*
 * Stores a refusal's lines and places, and writes them out only when log() is called.
 */
#include "engine_result.h"

EngineRefusal::EngineRefusal(Reason reason, qint64 entityId, QString logLine, QString text, EngineLogPlace place)
    : m_reason(reason)
    , m_entityId(entityId)
    , m_logLine(std::move(logLine))
    , m_text(std::move(text))
    , m_logPlace(place)
{
}

EngineRefusal &EngineRefusal::withDebugLine(const QString &line, EngineLogPlace place)
{
    m_debugLine = line;
    m_debugPlace = place;
    return *this;
}

void EngineRefusal::log() const
{
    if (isNull())
        return;
    // The logger is built from the stored place, since qCritical() would name this function
    // instead of the one that refused. noquote() is needed because m_logLine already contains its
    // quotes.
    QMessageLogger(m_logPlace.file, m_logPlace.line, m_logPlace.function).critical().noquote() << m_logLine;
    if (!m_debugLine.isEmpty())
        QMessageLogger(m_debugPlace.file, m_debugPlace.line, m_debugPlace.function).debug().noquote() << m_debugLine;
}

QDebug EngineRefusal::textStream(QString *text)
{
    return QDebug(text);
}

// A stream into a string keeps the blank it puts after its last item; the logged line had none.
QString EngineRefusal::trimmedLine(QString text)
{
    // Removes one blank at most.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}
