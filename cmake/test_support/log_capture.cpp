/*
 * Collects Qt log messages for tests through one static handler that hands each message to the
 * innermost live capture. Captures form a stack linked by m_enclosing, so they must end in the
 * reverse order of their creation. The handler and clear() change the lines under one mutex, and
 * the queries work on the copy that lines() takes under that mutex.
 */
#include "log_capture.h"

#include <QMutexLocker>

namespace {

// Guards the active capture and the lines of every capture: the handler runs on whichever thread logs.
QMutex &captureMutex()
{
    static QMutex mutex;
    return mutex;
}

// Null while no capture is alive; handle() then drops the message.
LogCapture *g_active = nullptr;

const char *severityName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

} // namespace

LogCapture::LogCapture()
{
    start();
}

LogCapture::LogCapture(QtMsgType only)
    : m_only(only)
{
    start();
}

void LogCapture::start()
{
    {
        // The capture becomes active before the handler is installed, so the first message to
        // arrive already finds it.
        QMutexLocker lock(&captureMutex());
        m_enclosing = g_active;
        g_active = this;
    }
    // In a nested capture the previous handler is handle() itself, so only g_active decides who
    // collects.
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    // Waits for a handler call that is still appending; once g_active has moved on, later calls no
    // longer reach this object's lines.
    QMutexLocker lock(&captureMutex());
    g_active = m_enclosing;
}

QList<LogCapture::Line> LogCapture::lines() const
{
    // A list of its own, copied under the lock: a shared copy would be detached later, outside the lock, while a
    // logging thread may be moving the very elements it reads.
    QMutexLocker lock(&captureMutex());
    return QList<Line>(m_lines.cbegin(), m_lines.cend());
}

QStringList LogCapture::messages() const
{
    QStringList texts;
    for (const Line &line : lines())
        texts << line.text;
    return texts;
}

QStringList LogCapture::messages(QtMsgType type) const
{
    QStringList texts;
    for (const Line &line : lines()) {
        if (line.type == type)
            texts << line.text;
    }
    return texts;
}

int LogCapture::count(QtMsgType type) const
{
    int n = 0;
    for (const Line &line : lines())
        n += line.type == type ? 1 : 0;
    return n;
}

int LogCapture::count(QtMsgType type, const QString &part) const
{
    int n = 0;
    for (const Line &line : lines())
        n += line.type == type && line.text.contains(part) ? 1 : 0;
    return n;
}

int LogCapture::countExcept(QtMsgType type) const
{
    // A capture built for one severity holds nothing else, so asking it for the others gives 0.
    int n = 0;
    for (const Line &line : lines())
        n += line.type != type ? 1 : 0;
    return n;
}

bool LogCapture::contains(const QString &part) const
{
    for (const Line &line : lines()) {
        if (line.text.contains(part))
            return true;
    }
    return false;
}

QString LogCapture::single() const
{
    const QList<Line> all = lines();
    // No lines give "<0 lines>" and three give "<3 lines>", so a failed comparison shows the
    // count.
    return all.size() == 1 ? all.first().text : QStringLiteral("<%1 lines>").arg(all.size());
}

QString LogCapture::singleCritical() const
{
    const QList<Line> all = lines();
    if (all.size() != 1 || all.first().type != QtCriticalMsg)
        return QString();
    return all.first().text;
}

QString LogCapture::text() const
{
    QString result;
    for (const Line &line : lines())
        result += QLatin1String(severityName(line.type)) + QLatin1String(": ") + line.text + QLatin1Char('\n');
    return result;
}

void LogCapture::clear()
{
    QMutexLocker lock(&captureMutex());
    m_lines.clear();
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&captureMutex());
    LogCapture *capture = g_active;
    // A message the filter refuses is dropped for good: it goes neither to the enclosing capture
    // nor to the previous handler.
    if (capture != nullptr && (!capture->m_only || *capture->m_only == type))
        capture->m_lines.append(Line{type, message});
}
