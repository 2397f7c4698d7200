/*
 * While a capture is alive, its static handler stands in for the previous Qt message handler and
 * stores each message's type and text. Qt passes no user data to a handler, so the handler finds
 * the capture through one static pointer shared by the whole class; captures must therefore not
 * overlap in lifetime.
 */
#pragma once

// Captures the messages logged through Qt's message logging while it is alive (entity tests).
#include <QList>
#include <QString>
#include <QtGlobal>

#include <ostream>
#include <utility>

// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison shows the
// text in quotes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class EntitiesLogCapture
{
public:
    EntitiesLogCapture()
    {
        // The pointer is set before the handler is installed, so the first message already has a
        // target.
        instance() = this;
        m_previous = qInstallMessageHandler(&EntitiesLogCapture::handle);
    }
    ~EntitiesLogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    EntitiesLogCapture(const EntitiesLogCapture &) = delete;
    EntitiesLogCapture &operator=(const EntitiesLogCapture &) = delete;

    const QList<std::pair<QtMsgType, QString>> &lines() const { return m_lines; }
    int criticalCount() const
    {
        int n = 0;
        for (const auto &line : m_lines)
            n += line.first == QtCriticalMsg ? 1 : 0;
        return n;
    }
    // The only line logged, which must be critical; empty when there is not exactly one.
    QString singleCritical() const
    {
        // The size is tested first because first() must not be called on an empty list.
        if (m_lines.size() != 1 || m_lines.first().first != QtCriticalMsg)
            return QString();
        return m_lines.first().second;
    }

private:
    static EntitiesLogCapture *&instance()
    {
        static EntitiesLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (EntitiesLogCapture *capture = instance())
            capture->m_lines.append({type, message});
    }

    QtMessageHandler m_previous = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
};
