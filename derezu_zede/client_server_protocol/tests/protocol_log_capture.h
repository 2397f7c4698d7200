/*
 * Swaps Qt's global message handler for a static function and puts the earlier handler back on
 * destruction. The static function finds the living object through one shared pointer, so only one
 * capture may exist at a time. Messages are stored in order of arrival and are not passed on to
 * the earlier handler.
 */
#pragma once

// Collects what is logged through Qt's message logging while it is alive.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <ostream>
#include <utility>

// GoogleTest finds this overload by argument lookup and uses it to show a QString as quoted text
// in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class ProtocolLogCapture
{
public:
    ProtocolLogCapture()
    {
        // The pointer is set before the handler goes in, so the first message already has a place
        // to go.
        instance() = this;
        m_previous = qInstallMessageHandler(&ProtocolLogCapture::handle);
    }
    ~ProtocolLogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    ProtocolLogCapture(const ProtocolLogCapture &) = delete;
    ProtocolLogCapture &operator=(const ProtocolLogCapture &) = delete;

    const QList<std::pair<QtMsgType, QString>> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    void clear() { m_lines.clear(); }

    // Whether some line is critical and contains the text.
    bool hasCritical(const QString &text) const
    {
        for (const auto &line : m_lines) {
            if (line.first == QtCriticalMsg && line.second.contains(text))
                return true;
        }
        return false;
    }
    // All lines, one per row, for failure messages.
    QString dump() const
    {
        QString text;
        for (const auto &line : m_lines)
            text += QString::number(line.first) + QLatin1String(": ") + line.second + QLatin1Char('\n');
        return text;
    }

private:
    static ProtocolLogCapture *&instance()
    {
        static ProtocolLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (ProtocolLogCapture *capture = instance())
            capture->m_lines.append({type, message});
    }

    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
};
