#pragma once

// Captures what is logged through Qt's message logging while it is alive.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <ostream>
#include <utility>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class CacheLogCapture
{
public:
    CacheLogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&CacheLogCapture::handle);
    }
    ~CacheLogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    CacheLogCapture(const CacheLogCapture &) = delete;
    CacheLogCapture &operator=(const CacheLogCapture &) = delete;

    // The critical lines, oldest first.
    QStringList criticals() const
    {
        QStringList texts;
        for (const auto &line : m_lines) {
            if (line.first == QtCriticalMsg)
                texts << line.second;
        }
        return texts;
    }
    qsizetype count() const { return m_lines.size(); }
    void clear() { m_lines.clear(); }

private:
    static CacheLogCapture *&instance()
    {
        static CacheLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (CacheLogCapture *capture = instance()) {
            // Progress lines of table reads are not what the tests look at.
            if (type != QtDebugMsg)
                capture->m_lines.append({type, message});
        }
    }

    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
};
