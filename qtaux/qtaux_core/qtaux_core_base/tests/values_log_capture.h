/*
 * Replaces Qt's process-wide message handler from construction to destruction and stores each
 * message with its type. The handler is a plain function and finds its object through one static
 * pointer, so two captures must not overlap.
 */
#pragma once

// Captures the messages logged through Qt's message logging while it is alive.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <ostream>
#include <utility>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class ValuesLogCapture
{
public:
    ValuesLogCapture() { m_previous = qInstallMessageHandler(&ValuesLogCapture::handle); instance() = this; }
    ~ValuesLogCapture()
    {
        // Cleared before the old handler returns, so a message arriving in between is not appended
        // to an object being destroyed.
        instance() = nullptr;
        qInstallMessageHandler(m_previous);
    }
    ValuesLogCapture(const ValuesLogCapture &) = delete;
    ValuesLogCapture &operator=(const ValuesLogCapture &) = delete;

    const QList<std::pair<QtMsgType, QString>> &lines() const { return m_lines; }
    int count(QtMsgType type) const
    {
        int n = 0;
        for (const auto &line : m_lines)
            n += line.first == type ? 1 : 0;
        return n;
    }

private:
    static ValuesLogCapture *&instance()
    {
        static ValuesLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Captured messages are not passed on to the previous handler.
        if (ValuesLogCapture *capture = instance())
            capture->m_lines.append({type, message});
    }

    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
};
