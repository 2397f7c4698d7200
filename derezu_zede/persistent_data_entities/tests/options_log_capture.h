#pragma once

// Captures the messages logged through Qt's message logging while it is alive, so tests can assert the
// critical lines of the option records' readers.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

class OptionsLogCapture
{
public:
    OptionsLogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&OptionsLogCapture::handle);
    }
    ~OptionsLogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    OptionsLogCapture(const OptionsLogCapture &) = delete;
    OptionsLogCapture &operator=(const OptionsLogCapture &) = delete;

    const QList<std::pair<QtMsgType, QString>> &lines() const { return m_lines; }
    int criticalCount() const
    {
        int n = 0;
        for (const auto &line : m_lines)
            n += line.first == QtCriticalMsg ? 1 : 0;
        return n;
    }
    // The messages, one per line, for failure output.
    QString text() const
    {
        QString result;
        for (const auto &line : m_lines)
            result += line.second + QLatin1Char('\n');
        return result;
    }
    void clear() { m_lines.clear(); }

private:
    static OptionsLogCapture *&instance()
    {
        static OptionsLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (OptionsLogCapture *capture = instance())
            capture->m_lines.append({type, message});
    }

    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
};
