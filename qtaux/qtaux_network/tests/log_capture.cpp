/*
 * Diverts Qt's log messages into a LogCapture through one global pointer, since a Qt message
 * handler is a plain function that carries no object. Captured messages are not passed on to the
 * previous handler.
 */
#include "log_capture.h"

namespace {
LogCapture *g_capture = nullptr;
}

LogCapture::LogCapture()
{
    // Set before the handler goes in, so the first message already finds its target; the
    // destructor undoes the two in reverse.
    g_capture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

int LogCapture::count(QtMsgType type, const QString &text) const
{
    int n = 0;
    for (const Line &line : m_lines) {
        if (line.type == type && line.text.contains(text))
            ++n;
    }
    return n;
}

QString LogCapture::dump() const
{
    QString text;
    for (const Line &line : m_lines)
        text += QString::number(int(line.type)) + QLatin1Char(' ') + line.text + QLatin1Char('\n');
    // The type is printed as its number: a critical message starts with 2.
    return text;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_capture != nullptr)
        g_capture->m_lines.append(Line{type, message});
}
