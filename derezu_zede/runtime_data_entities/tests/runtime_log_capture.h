/*
 * Collects Qt log messages in a list so that a test can check them. The constructor swaps in a
 * static handler, which reaches the live object through one shared pointer; the destructor puts
 * the previous handler back. Since that pointer is shared, keep one capture alive at a time.
 * Captured messages are not passed on to the previous handler.
 */
#pragma once

// Captures the messages logged through Qt's message logging while it is alive.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <ostream>
#include <utility>

// GoogleTest finds this overload by argument-dependent lookup and prints a QString readably in
// failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class RuntimeLogCapture
{
public:
    RuntimeLogCapture()
    {
        m_previous = qInstallMessageHandler(&RuntimeLogCapture::handle);
        instance() = this;
    }
    ~RuntimeLogCapture()
    {
        // Cleared before the handler is restored, so a message arriving in between is dropped and
        // not added to an object being destroyed.
        instance() = nullptr;
        qInstallMessageHandler(m_previous);
    }
    RuntimeLogCapture(const RuntimeLogCapture &) = delete;
    RuntimeLogCapture &operator=(const RuntimeLogCapture &) = delete;

    const QList<std::pair<QtMsgType, QString>> &lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    // The one critical line logged, or an empty text when there is not exactly one line.
    QString onlyCriticalLine() const
    {
        if (m_lines.size() != 1 || m_lines.first().first != QtCriticalMsg)
            return QString();
        return m_lines.first().second;
    }
    void clear() { m_lines.clear(); }

private:
    static RuntimeLogCapture *&instance()
    {
        static RuntimeLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (RuntimeLogCapture *capture = instance())
            capture->m_lines.append({type, message});
    }

    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
};
